#pragma once

// For tests that name one file by its path: its folder opened by its path,
// as a run opens the folders it starts from, and held as long as needed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_services.h"
#include "run/replacing_output.h"

struct OpenedAt {
  std::unique_ptr<Folder> folder;  // null when the folder cannot be opened
  std::string name;
};

// The folder part of `path` opened, and the last part.
OpenedAt OpenAt(FileServices& files, const std::string& path);

// The last-write time of the file at `path`, as an input of the services
// opened there tells it (a link at its name followed); nullopt when it
// cannot be opened or its time packed.
std::optional<std::int32_t> LastWriteTimeAt(FileServices& files, const std::string& path);

// A ReplacingOutput of `path`, which holds its folder as long as it lives.
class OutputAt {
 public:
  OutputAt(FileServices& files, const std::string& path);
  OutputAt(const OutputAt&) = delete;
  OutputAt& operator=(const OutputAt&) = delete;

  explicit operator bool() const { return out_.has_value(); }
  ReplacingOutput* operator->() { return &*out_; }
  ReplacingOutput& operator*() { return *out_; }
  // Drops the output, as a run that stops does, and keeps the folder.
  void reset() { out_.reset(); }

 private:
  std::unique_ptr<Folder> folder_;
  std::optional<ReplacingOutput> out_;
};
