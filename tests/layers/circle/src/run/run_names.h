#pragma once

#include "run/run_engine.h"
