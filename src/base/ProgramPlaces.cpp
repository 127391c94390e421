/*
 * Works out where the program looks for its connection file, settings file and export templates,
 * and reports those choices as text. Configuration is searched in the program folder first, then
 * the user's configuration folder, then the system ones. For the connection file and for each
 * template, the first existing file in that order wins. Settings go to the user folder when the
 * program is installed, or when the program folder cannot take them. report runs the same lookups,
 * so it shows the same choices the other functions make.
 */
#include "ProgramPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tt::places {

namespace {

const QString kConnectionFile = QStringLiteral("Data/ZUR");

// Keeps the candidates that are existing regular files, in their original order, so the first
// entry is the one that wins.
QStringList existingFirst(const QStringList& candidates) {
    QStringList found;
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            found << c;
    return found;
}

}  // namespace

QString configFolderName() { return programName(); }

QString userConfigDir() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(configFolderName());
}

QStringList systemConfigDirs() {
    // The first of the generic locations is the user's own.
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Removing the user's location keeps these list entries to the system folders only, since
    // userConfigDir already covers the user's folder.
    dirs.removeAll(user);
    for (QString& d : dirs)
        d = QDir(d).filePath(configFolderName());
    return dirs;
}

QStringList configSearchDirs(const QString& programDir) {
    QStringList dirs{QDir(programDir).absolutePath(), userConfigDir()};
    dirs << systemConfigDirs();
    // When the program folder is also a configuration folder, the later duplicate is dropped and
    // the folder keeps its earliest place in the order.
    dirs.removeDuplicates();
    return dirs;
}

QStringList connectionFileCandidates(const QString& programDir) {
    QStringList files;
    for (const QString& d : configSearchDirs(programDir))
        files << QDir(d).filePath(kConnectionFile);
    return files;
}

QString findConnectionFile(const QString& programDir) {
    // value(0) gives an empty string when no candidate exists.
    return existingFirst(connectionFileCandidates(programDir)).value(0);
}

QStringList passedOverConnectionFiles(const QString& programDir) {
    // Files that exist but lose to an earlier one; report lists them so a stale copy can be
    // spotted.
    return existingFirst(connectionFileCandidates(programDir)).mid(1);
}

bool isInstalled(const QString& programDir) {
    // Installed means the program sits in a folder named "bin" that has a share/timetable folder
    // beside it.
    return QFileInfo(QDir(programDir).absolutePath()).fileName() == QLatin1String("bin") &&
           QFileInfo(QDir(programDir).filePath(QStringLiteral("../share/timetable"))).isDir();
}

QString settingsFile(const QString& programDir) {
    const QString inUserFolder = QDir(userConfigDir()).filePath(QStringLiteral("settings.ini"));
    if (isInstalled(programDir))
        return inUserFolder;
    const QString local = QDir(programDir).filePath(QStringLiteral("settings.ini"));
    const QFileInfo info(local);
    // When not installed, the local file is used if it exists and is writable, or if it is missing
    // but the program folder is writable so it can be created; otherwise the user folder is used.
    return (info.exists() ? info.isWritable() : QFileInfo(programDir).isWritable()) ? local : inUserFolder;
}

QString installedTemplatesDir(const QString& programDir) {
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/timetable/templates")));
}

QStringList templateDirs(const QString& programDir) {
    QStringList dirs;
    for (const QString& d : configSearchDirs(programDir))
        dirs << QDir(d).filePath(QStringLiteral("templates"));
    // The installed templates folder comes after every configuration folder, so a template of the
    // same name in any of them overrides it.
    dirs << installedTemplatesDir(programDir);
    dirs.removeDuplicates();
    return dirs;
}

QString findTemplate(const QString& programDir, const QString& fileName) {
    QStringList files;
    for (const QString& d : templateDirs(programDir))
        files << QDir(d).filePath(fileName);
    return existingFirst(files).value(0);
}

QStringList report(const QString& programDir) {
    QStringList lines{QStringLiteral("Файл подключения Data/ZUR ищется здесь (по порядку, первый найденный выбирается):")};
    const QString connection = findConnectionFile(programDir);
    for (const QString& p : connectionFileCandidates(programDir))
        lines << QStringLiteral("  ") + p +
                     (p == connection           ? QStringLiteral("  — выбран")
                      : QFileInfo(p).isFile() ? QStringLiteral("  — пропущен: выбран файл выше")
                                              : QStringLiteral("  — нет файла"));
    lines << (connection.isEmpty() ? QStringLiteral("Файл подключения не найден.")
                                   : QStringLiteral("Файл подключения: ") + connection);
    for (const QString& p : passedOverConnectionFiles(programDir))
        lines << QStringLiteral("Пропущен файл подключения: ") + p;
    lines << QStringLiteral("Настройки: ") + settingsFile(programDir) +
                 (isInstalled(programDir) ? QStringLiteral(" (программа установлена: настройки в папке пользователя)")
                                          : QString());
    lines << QStringLiteral("Шаблоны выгрузок ищутся здесь (по порядку):");
    QStringList names;
    for (const QString& d : templateDirs(programDir)) {
        lines << QStringLiteral("  ") + d;
        // Names are gathered across all folders, each only once and sorted within each folder, and
        // are then resolved through findTemplate to the copy that wins.
        for (const QString& name : QDir(d).entryList({QStringLiteral("*.xltx")}, QDir::Files, QDir::Name))
            if (!names.contains(name))
                names << name;
    }
    if (names.isEmpty())
        lines << QStringLiteral("Шаблоны не найдены.");
    for (const QString& name : names)
        lines << QStringLiteral("Шаблон: ") + findTemplate(programDir, name);
    return lines;
}

}  // namespace tt::places
