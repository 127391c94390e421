#pragma once
// The command line of an admin command after its name: options with values, flags and plain
// words, and the usage error that a wrong line is. Shared by the commands of the database side
// and those that higher floors add (AdminCommand.h).

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tt::admin {

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The arguments after the command word: options with values, flags and plain words.
class Options {
public:
    explicit Options(QStringList args) : args_(std::move(args)) {}

    // Removes "--name VALUE" and returns VALUE; empty when the option is absent. An option given
    // twice is refused rather than one of its values silently winning.
    QString take(const QString& name) {
        const QString value = takeOne(name);
        if (args_.contains(name))
            throw UsageError(QStringLiteral("Параметр %1 задан дважды.").arg(name));
        return value;
    }

    // An option that may be given several times.
    QStringList takeAll(const QString& name) {
        QStringList values;
        while (args_.contains(name))
            values << takeOne(name);
        return values;
    }

    bool flag(const QString& name) { return args_.removeAll(name) > 0; }

    int number(const QString& name, int fallback) {
        const QString text = take(name);
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 0)
            throw UsageError(QStringLiteral("%1: нужно целое неотрицательное число, а не «%2».").arg(name, text.left(40)));
        return n;
    }

    QStringList rest() const { return args_; }

    void expectNoMore() const {
        for (const QString& a : args_)
            if (a.startsWith(QLatin1String("--")))
                throw UsageError(QStringLiteral("Неизвестный параметр %1.").arg(a.left(40)));
        if (!args_.isEmpty())
            throw UsageError(QStringLiteral("Лишние аргументы: %1.").arg(args_.join(QLatin1Char(' ')).left(80)));
    }

private:
    QString takeOne(const QString& name) {
        const int i = args_.indexOf(name);
        if (i < 0)
            return {};
        if (i + 1 >= args_.size() || args_.at(i + 1).startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("После %1 нужно значение.").arg(name));
        const QString value = args_.at(i + 1);
        args_.remove(i, 2);
        return value;
    }

    QStringList args_;
};

}  // namespace tt::admin
