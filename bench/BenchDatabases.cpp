/*
 * Finds or builds the generated databases the benchmarks run on, and keeps them between runs.
 * benchDatabase asks ready whether a target is usable. ready opens a throwaway connection and
 * checks both the schema version and a mark stored in zur_settings. When either is wrong, the
 * SQLite file is removed and recreated, or the PostgreSQL database is dropped and created again.
 * generate then loads demo data, writes the mark and refreshes the planner statistics. The mark is
 * written only after demo::load returns, so a load that throws leaves no mark and the next run
 * generates again.
 */
#include "BenchDatabases.h"

#include "server/DemoData.h"
#include "server/Provisioning.h"
#include "server/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <iostream>

namespace tt::bench {

namespace {

// Changes whenever the generator's shape changes, so that older cached databases are made again.
QString readyMark(int lessons) { return QStringLiteral("%1 lessons, shape 4").arg(lessons); }

// TT_BENCH_CACHE is used when it is set and not empty; otherwise the folder is bench-cache under
// the current directory. mkpath runs on every call, so the folder exists before any file path
// inside it is used.
QString cacheDir() {
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TT_BENCH_CACHE"));
    const QString dir = configured.isEmpty() ? QDir::current().filePath(QStringLiteral("bench-cache")) : configured;
    QDir().mkpath(dir);
    return dir;
}

void generate(const DbTarget& target, int lessons) {
    const QString name = QStringLiteral("bench-generate");
    QElapsedTimer timer;
    timer.start();
    {
        // The connection lives only inside this block, so every QSqlDatabase copy is gone before
        // closeDatabase removes the named connection below.
        QSqlDatabase db = openDatabase(target, name);
        demo::DemoOptions options;
        options.lessons = lessons;
        options.progress = [](const QString& line) { std::cerr << "  " << line.toStdString() << std::endl; };
        demo::load(db, options);
        exec(db, QStringLiteral("INSERT INTO zur_settings (name, value) VALUES ('bench_ready', ?)"), {readyMark(lessons)});
        // A database in use has been vacuumed and analysed long since.
        if (target.engine == Engine::PostgreSQL)
            exec(db, QStringLiteral("VACUUM ANALYZE"));
        else
            exec(db, QStringLiteral("ANALYZE"));
    }
    closeDatabase(name);
    std::cerr << "generated " << lessons << " lessons on " << target.describe().toStdString() << " in "
              << timer.elapsed() / 1000 << " s" << std::endl;
}

// Any SqlError counts as not ready and makes the caller generate again, for example a database
// that does not exist or a schema with no zur_settings table. The probe connection is closed on
// both paths.
bool ready(const DbTarget& target, int lessons) {
    const QString name = QStringLiteral("bench-probe");
    bool ok = false;
    try {
        QSqlDatabase db = openDatabase(target, name);
        ok = schema::storedVersion(db) == schema::currentVersion() &&
             scalar(db, QStringLiteral("SELECT value FROM zur_settings WHERE name = 'bench_ready'")).toString() == readyMark(lessons);
    } catch (const SqlError&) {
    }
    closeDatabase(name);
    return ok;
}

}  // namespace

std::optional<BenchDatabase> benchDatabase(Engine engine, int lessons) {
    if (engine == Engine::SQLite) {
        const QString file = QDir(cacheDir()).filePath(QStringLiteral("lessons-%1.db").arg(lessons));
        DbTarget target = DbTarget::sqlite(file);
        if (!QFileInfo::exists(file) || !ready(target, lessons)) {
            QFile::remove(file);
            provision::createSqlite(file);
            generate(target, lessons);
        }
        return BenchDatabase{target, lessons};
    }
    // The administrative target is the postgres database on TT_PG_HOST; port and user default to
    // 5432 and postgres. The benchmark database is bench_<lessons>, for example bench_100000.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString host = env.value(QStringLiteral("TT_PG_HOST"));
    if (host.isEmpty())
        return std::nullopt;
    DbTarget admin = DbTarget::postgres(host, env.value(QStringLiteral("TT_PG_PORT"), QStringLiteral("5432")).toInt(),
                                        QStringLiteral("postgres"), env.value(QStringLiteral("TT_PG_USER"), QStringLiteral("postgres")));
    const QString name = QStringLiteral("bench_%1").arg(lessons);
    DbTarget target = admin;
    target.database = name;
    if (!ready(target, lessons)) {
        // A failed drop is ignored because the database may not exist yet; createPostgres then
        // gets a free name.
        try {
            provision::dropPostgres(admin, name);
        } catch (const std::exception&) {
        }
        provision::createPostgres(admin, name);
        generate(target, lessons);
    }
    return BenchDatabase{target, lessons};
}

}  // namespace tt::bench
