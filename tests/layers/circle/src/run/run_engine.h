#pragma once

#include "run/run_names.h"
