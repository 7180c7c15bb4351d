/*
 * Declares an empty SharedState, which format/cipher_format.h includes from the app folder.
 */
#pragma once

struct SharedState {};
