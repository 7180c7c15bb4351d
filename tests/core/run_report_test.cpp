#include "app/run_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file_services.h"
#include "support/temp_folder.h"

namespace {}  // namespace
