#pragma once

#include "app/shared_state.h"
