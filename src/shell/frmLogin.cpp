/*
 * Logic of the login dialog, kept apart from widgets: the form's boxes and labels are plain fields
 * that the widget layer or a test reads and writes. FormCreate fills the version line, the
 * remembered login and the database description. The Enter button checks a requested new password
 * locally and then runs GetLoginPasswordDB, which connects in two stages through ctx_.DM: first
 * with the account from the connection file to call the GET_USER procedure, then with the account
 * that procedure returned. The outcome reaches the caller through closeWith, ctx_.LoginFailed and
 * ctx_.CurrentLogin. Refusals set the message line RzLabel1, and all of them but the update notice
 * leave the dialog open.
 */
#include "frmLogin.h"

#include "DataMod.h"
#include "base/ProgramPlaces.h"
#include "base/ScheduleCodes.h"
#include "base/md5.h"
#include "server/PasswordStore.h"
#include "server/Procedures.h"
#include "server/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace tt {

namespace {

// Settings key of the last login that got in: SpeedButton2Click writes it after a success and
// FormCreate reads it back into Login_Edit.
const QString kLoginSetting = QStringLiteral("Login");

const QString kMustChangeMessage =
    QStringLiteral("Вы должны поменять пароль\rЭто делается для безопастности и сохранения данных от злоумышлеников");

}  // namespace

// The machine's name and address are taken once here and reported to GET_USER; a test may replace
// machine before pressing Enter.
TformLogin::TformLogin(AppContext& ctx) : ctx_(ctx) { machine = MachineInfo::current(); }

QDateTime TformLogin::GetBuildDateTime(const QString& programPath) { return QFileInfo(programPath).lastModified(); }

QString TformLogin::versionLine(const QDateTime& built) {
    // The program speaks Russian whatever the machine's language; so does its build date.
    return QStringLiteral("V.") + QString::number(codes::kProgramVersion) + QStringLiteral("   [ ") +
           QLocale(QLocale::Russian, QLocale::Russia).toString(built, QLocale::ShortFormat) + QStringLiteral(" ]");
}

void TformLogin::FormCreate() {
    // Deletes the batch file named after the program from the program folder if it is there; when
    // it is missing nothing happens and nothing is reported.
    QFile::remove(QDir(ctx_.programDir()).filePath(QStringLiteral("ZUR Schedule") + QStringLiteral(".bat")));
    Label1 = versionLine(GetBuildDateTime(QDir(ctx_.programDir()).filePath(ctx_.programFileName())));
    // RepeatCount counts presses of Enter in this dialog; the check in GetLoginPasswordDB that
    // asks for a new password looks only at the first press.
    RepeatCount = 0;
    ChangePassword = false;
    // The clerk who logged in last on this computer is offered again.
    Login_Edit = ctx_.ReadSetting(kLoginSetting);
    describeDatabase();
}

// Fills DatabaseLine and DatabaseDetails from the connection file that would be used, without
// connecting: a missing file gives only the line, and a damaged one gives the "damaged" line plus
// the file's path in the details.
void TformLogin::describeDatabase() {
    const QString file = places::findConnectionFile(ctx_.programDir());
    const QStringList passedOver = places::passedOverConnectionFiles(ctx_.programDir());
    // Details are cleared first so a second call keeps no text from a former file.
    DatabaseDetails.clear();
    if (file.isEmpty()) {
        DatabaseLine = QStringLiteral("Файл подключения не найден");
        return;
    }
    try {
        const TFirstConnectInfo info = readConnectionFile(file);
        const DbTarget target = targetFor(info, QFileInfo(file).absolutePath());
        // An SQLite target is shown by its file path, a server target by the database and server
        // names read from the connection file.
        DatabaseLine = target.engine == Engine::SQLite
                           ? QStringLiteral("База данных: файл %1").arg(QDir::toNativeSeparators(target.sqlitePath))
                           : QStringLiteral("База данных: %1 на сервере %2").arg(info.DB, info.SQL);
    } catch (const ConnectionFileError&) {
        DatabaseLine = QStringLiteral("Файл подключения повреждён");
    }
    DatabaseDetails = QStringLiteral("Файл подключения: %1").arg(QDir::toNativeSeparators(file));
    if (passedOver.isEmpty())
        return;
    QStringList others;
    for (const QString& p : passedOver)
        others << QDir::toNativeSeparators(p);
    DatabaseDetails += QStringLiteral("\nПропущен (его перекрывает файл выше): ") + others.join(QStringLiteral(", "));
    // Another file that the chosen one outranks is worth a word before the clerk logs in.
    RzLabel1 = QStringLiteral("Выбран файл подключения %1; пропущен %2.")
                   .arg(QDir::toNativeSeparators(file), others.join(QStringLiteral(", ")));
    // The notice style is set here; GetLoginPasswordDB resets the flag at the next Enter.
    RzLabel1IsNotice = true;
}

// Toggles the new-password panel; height() follows ChangePassword, and the Enter button reads it
// to choose between a plain login and a password change.
void TformLogin::SpeedButton3Click() { ChangePassword = !ChangePassword; }

void TformLogin::SpeedButton1Click() {
    // Cancel marks the login as failed before closing, which the main window turns into the end of
    // the program.
    ctx_.LoginFailed = true;
    closeWith(mrCancel);
}

bool TformLogin::acceptsNewPasswordChar(QChar ch) {
    // Lone surrogate halves are refused here; a whole pair never reaches this test, because
    // NewPasswordEdited refuses pairs before it.
    return ch.isPrint() && !ch.isSurrogate() && password::fitsCodePage(QString(ch));
}

QString TformLogin::newPasswordRules() {
    return QStringLiteral("Не короче 6 знаков. Можно русские и латинские буквы, цифры, пробел и знаки препинания "
                          "(- _ . , ! ? @ # и другие); эмодзи и буквы других алфавитов нельзя.");
}

// Looks for the first character of the new text that a password may not hold; on finding one it
// puts back the earlier text and names the character. A high surrogate followed by any unit counts
// as one two-unit character and is refused without the code-page test, so for "ab" followed by an
// emoji the message quotes the emoji whole.
void TformLogin::NewPasswordEdited(QString& box, const QString& before) {
    for (int i = 0; i < box.size(); ++i) {
        const bool pair = box.at(i).isHighSurrogate() && i + 1 < box.size();
        const QString character = pair ? box.mid(i, 2) : QString(box.at(i));
        if (!pair && acceptsNewPasswordChar(box.at(i)))
            continue;
        // Printable characters and pairs are quoted in the message; anything else is given by its
        // UTF-16 code.
        RzLabel1 = box.at(i).isPrint() || pair
                       ? QStringLiteral("Знака «%1» нет в кодировке пароля (Windows-1251): его нельзя ввести в "
                                        "пароль.")
                             .arg(character)
                       : QStringLiteral("Непечатаемый знак (код %1) нельзя ввести в пароль.").arg(box.at(i).unicode());
        RzLabel1IsNotice = false;
        box = before;
        return;
    }
}

// Enter. With the new-password panel hidden it logs in with no new password (the text "NULL" is
// the marker). With the panel shown, the two boxes must match, hold at least six UTF-16 units and
// fit the code page, and each refusal empties both boxes before anything is sent to the server.
void TformLogin::SpeedButton2Click() {
    // The press counts even when a local check below refuses it.
    ++RepeatCount;
    bool ok = false;
    if (!ChangePassword) {
        ok = GetLoginPasswordDB(QStringLiteral("NULL"));
    } else {
        if (Edit1 != Edit2) {
            Edit1.clear();
            Edit2.clear();
            RzLabel1 = QStringLiteral("Новый пароль подтвержден не верно!!!\rПодтвердите пароль заново.");
            RzLabel1IsNotice = false;
            return;
        }
        if (Edit1.size() < 6) {
            Edit1.clear();
            Edit2.clear();
            RzLabel1 = QStringLiteral("Пароль должен состоять не менее чем из 6 символов!!!\rВведите новый пароль заново.");
            RzLabel1IsNotice = false;
            return;
        }
        if (!password::fitsCodePage(Edit1)) {
            Edit1.clear();
            Edit2.clear();
            RzLabel1 = password::codePageRefusal();
            RzLabel1IsNotice = false;
            return;
        }
        ok = GetLoginPasswordDB(Edit1);
    }
    // A failed login leaves the dialog open; GetLoginPasswordDB has already set the message line.
    if (ok) {
        ctx_.LoginFailed = false;
        // Only a successful login is remembered for the next start.
        ctx_.WriteSetting(kLoginSetting, Login_Edit);
        closeWith(mrOk);
    }
}

// Removes every occurrence of the first-stage login, case-sensitively, from a server message
// before the clerk sees it; before the first connection attempt there is nothing to remove.
QString TformLogin::withoutStageOneLogin(QString text) const {
    if (!stageOneLogin_.isEmpty())
        text.remove(stageOneLogin_, Qt::CaseSensitive);
    return text;
}

// Returns true only after the second-stage connection is open and its schema is usable; on a false
// result the reason is in RzLabel1, an error box or both.
bool TformLogin::GetLoginPasswordDB(const QString& newPasswordOrNull) {
    RzLabel1IsNotice = false;
    // 1. The first-stage account from the connection file.
    TFirstConnectInfo info;
    const QString connectionFile = places::findConnectionFile(ctx_.programDir());
    try {
        // When no connection file is found, the places searched are listed in the error, which the
        // catch below reports in the same way as a damaged file.
        if (connectionFile.isEmpty()) {
            QStringList places;
            for (const QString& p : places::connectionFileCandidates(ctx_.programDir()))
                places << QDir::toNativeSeparators(p);
            throw ConnectionFileError(QStringLiteral("Не найден файл подключения. Он ищется здесь (по порядку):\n") +
                                      places.join(QLatin1Char('\n')));
        }
        info = readConnectionFile(connectionFile);
    } catch (const ConnectionFileError& e) {
        RzLabel1 = e.message();
        ctx_.ShowErrorMessage(e.message());
        return false;
    }
    // Stored before connecting so that a connection error below can already be stripped of this
    // login.
    stageOneLogin_ = info.Login;

    // 2. Connect with it.
    TDM& dm = ctx_.DM;
    // Any earlier connection is closed before the target changes.
    dm.close();
    dm.setConnectionTarget(targetFor(info, ctx_.dataDir()));
    // A failed open only sets the message line, and the method goes on to the procedure call.
    try {
        dm.open();
    } catch (const SqlError& e) {
        RzLabel1 = withoutStageOneLogin(e.message());
    }

    // 3.-5. Ask the login procedure.
    const bool noNewPassword = newPasswordOrNull == QLatin1String("NULL");
    // Without a new password, new_password is a null QVariant of string type and length is "0";
    // with one, it is the new password's digest and length is "34", written as 32 + 2.
    const QVariant newDigest = noNewPassword ? QVariant(QMetaType(QMetaType::QString)) : QVariant(HashPassword(newPasswordOrNull));
    const QString lengthText = noNewPassword ? QStringLiteral("0") : QString::number(32 + 2);
    ProcResult r;
    try {
        r = dm.callProcedure(QStringLiteral("GET_USER"),
                             {{QStringLiteral("login"), Login_Edit},
                              {QStringLiteral("password"), HashPassword(Password_Edit)},
                              {QStringLiteral("new_password"), newDigest},
                              {QStringLiteral("app"), QStringLiteral("ZUR Schedule")},
                              {QStringLiteral("ip"), machine.localIp},
                              {QStringLiteral("host"), machine.computerName},
                              {QStringLiteral("login2"), Login_Edit},
                              {QStringLiteral("flag"), QStringLiteral("0")},
                              {QStringLiteral("length"), lengthText}});
        // A call that returns no rows is handled like a failed call: error box, the wrong-login
        // line and the connection closed.
        if (r.rows.isEmpty())
            throw ProcedureError(QStringLiteral("Процедура входа не вернула ни одной строки."));
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(withoutStageOneLogin(e.message()));
        RzLabel1 = QStringLiteral("Неверно ввели логин или пароль.");
        dm.close();
        return false;
    } catch (const ProcedureError& e) {
        ctx_.ShowErrorMessage(withoutStageOneLogin(e.message()));
        RzLabel1 = QStringLiteral("Неверно ввели логин или пароль.");
        dm.close();
        return false;
    }

    // 6. The answer.
    const QVariantList row = r.rows.first();
    const QString stageLogin = row.value(0).toString();
    const int passwordState = row.value(3).toInt();
    const QString message = row.value(4).toString();
    // A newer version on the server ends the program: the notice stays on screen for five seconds,
    // then the dialog closes as cancelled with programMustEnd set.
    if (row.value(5).toInt() > codes::kProgramVersion) {
        RzLabel1 = QStringLiteral("Пожалуйста, скачайте новую версию с портала ZUR !");
        RzLabel1IsNotice = true;
        ctx_.ui.repaint();
        ctx_.ui.sleep(5000);
        dm.close();
        programMustEnd_ = true;
        ctx_.LoginFailed = true;
        closeWith(mrCancel);
        return false;
    }
    // A message from the server refuses the login; it is shown on the line and the connection is
    // left open.
    if (!message.isEmpty()) {
        RzLabel1 = message;
        return false;
    }
    // A negative password state forces a change: SpeedButton3Click toggles the panel and the
    // toggle is then disabled, so the clerk cannot hide or show it again.
    if (passwordState < 0) {
        dm.close();
        RzLabel1 = kMustChangeMessage;
        SpeedButton3Click();
        SpeedButton3Enabled = false;
        return false;
    }
    // On the first press only, a non-empty stage login with a password state under 20 also asks
    // for a change, but the toggle stays enabled. For example, with state 5 the first Enter opens
    // the panel, and a second Enter with the panel closed gets in, because RepeatCount is then 2.
    if (RepeatCount == 1 && !stageLogin.isEmpty() && passwordState < 20) {
        dm.close();
        RzLabel1 = kMustChangeMessage;
        SpeedButton3Click();
        return false;
    }

    // 6.5 The second stage: the account the procedure handed out, on the same server and database.
    info.Login = UnscrambleText(stageLogin);
    info.Password = UnscrambleText(row.value(1).toString());
    ctx_.CurrentUserId = row.value(2).toInt();
    dm.close();
    dm.setConnectionTarget(targetFor(info, ctx_.dataDir()));
    try {
        dm.open();
        // The schema check is told whether the engine is SQLite; a schema error is shown as it is,
        // without stripping the first-stage login.
        schema::ensureUsable(dm.connection(), dm.engine() == Engine::SQLite);
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(withoutStageOneLogin(e.message()));
        // message is empty at this point, because a non-empty one returned above, so the line is
        // cleared beside the error box.
        RzLabel1 = message;
        dm.close();
        return false;
    } catch (const schema::SchemaError& e) {
        ctx_.ShowErrorMessage(e.message());
        RzLabel1 = message;
        dm.close();
        return false;
    }
    // The login recorded is the one typed, not the second-stage account.
    ctx_.CurrentLogin = Login_Edit;
    return true;
}

}  // namespace tt
