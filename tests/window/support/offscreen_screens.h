#pragma once

// The screens Qt's offscreen platform makes, given before the application
// object exists (from a test's initMain): a configuration file of them in a
// folder that lasts as long as the process.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// `screens` is the platform's JSON: {"screens": [{"name": ..., "x": ...,
// "y": ..., "width": ..., "height": ...}, ...]}; the first is primary.
inline void UseOffscreenScreens(const QByteArray& screens) {
  static QTemporaryDir folder;
  const QString config = folder.filePath("screens.json");
  QFile file(config);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
      file.write(screens) != screens.size())
    qFatal("cannot write the screen configuration");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}
