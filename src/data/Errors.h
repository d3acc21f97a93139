#pragma once
// The program's error convention: every failure is an exception carrying a text.
// The application-wide handler shows ClassName() + ": " + Message().
// Our own texts end with "\n\nInfo: " [+ "fn: " + class::operation + ", "] + module + ":" + line.

#include <QString>
#include <exception>

namespace zalogar {

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    // details: what the user may look at under "Подробности" (the server's own text, say).
    Exception(QString message, QString details)
        : message_(std::move(message)), details_(std::move(details)), utf8_(message_.toUtf8())
    {
    }
    const QString& Message() const noexcept { return message_; }
    const QString& Details() const noexcept { return details_; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    // "ClassName: message", the text the application-wide handler shows.
    QString Display() const { return ClassName() + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString details_;
    QByteArray utf8_;
};

// A failure reported by the database server or its client library.
class EDatabaseError : public Exception
{
public:
    EDatabaseError(QString message, int sqlCode, QString nativeCode = {})
        : Exception(std::move(message)), sqlCode_(sqlCode), nativeCode_(std::move(nativeCode))
    {
    }
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
    // The server's SQLCODE (TFirebirdDialect names the ones the program reacts to); 0 when not known.
    int SqlCode() const noexcept { return sqlCode_; }
    const QString& NativeCode() const noexcept { return nativeCode_; }

private:
    int sqlCode_;
    QString nativeCode_;
};

// A failure whose message is written for the user (what happened and what to do): shown as
// that message alone, any cause under "Подробности".
class EExplained : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EExplained"); }
};

// The data changed under the user (another workstation wrote first): nothing was stored.
class EConflict : public EExplained
{
public:
    using EExplained::EExplained;
    QString ClassName() const override { return QStringLiteral("EConflict"); }
};

// A programming error caught by a check (the equivalent of a failed assertion).
class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAssertionFailed"); }
};

// The "\n\nInfo: module:line" tail of the program's own messages.
inline QString InfoTail(const char* module, int line, const char* fn = nullptr)
{
    QString s = QStringLiteral("\n\nInfo: ");
    if (fn)
        s += QStringLiteral("fn: ") + QString::fromUtf8(fn) + QStringLiteral(", ");
    return s + QString::fromUtf8(module) + QLatin1Char(':') + QString::number(line);
}

} // namespace zalogar

#define Z_INFO(module) ::zalogar::InfoTail(module, __LINE__)
#define Z_INFO_FN(module, fn) ::zalogar::InfoTail(module, __LINE__, fn)
