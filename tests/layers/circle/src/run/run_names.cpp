#include "run/run_names.h"
