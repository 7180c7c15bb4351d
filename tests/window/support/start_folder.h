#pragma once

// A fresh temporary folder for one test to start the window in, and the
// host's file services, so that a window test never depends on the process's
// own current folder. Removed when it goes out of scope.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "platform/host_file_services.h"

class StartFolder {
 public:
  bool IsValid() const { return dir_.isValid(); }
  QString Path() const { return dir_.path(); }
  std::string PathBytes() const { return QFile::encodeName(dir_.path()).toStdString(); }

  // Writes a file at `relative` beneath the folder, making the folders on the
  // way. False when it cannot.
  bool Add(const QString& relative, const QByteArray& content = "text\n") const {
    const QString path = dir_.filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
  }
  bool Exists(const QString& relative) const { return QFileInfo::exists(dir_.filePath(relative)); }

  FileServices& Services() { return services_; }

 private:
  QTemporaryDir dir_;
  HostFileServices services_;
};
