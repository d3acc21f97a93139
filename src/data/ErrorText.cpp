/*
 * Turns a captured exception into display text by rethrowing it and letting the catch clauses
 * choose the wording. Both functions ask TFirebirdDialect::UserMessage about a database error, so
 * the server's text moves to the details exactly when a Russian sentence takes its place.
 */
#include "data/ErrorText.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zalogar {

namespace {

QString TypeName(const std::type_info& type)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString s = QString::fromUtf8(status == 0 && name ? name.get() : type.name());
    const qsizetype colons = s.lastIndexOf(QStringLiteral("::"));
    // "std::runtime_error" becomes "runtime_error"; a name without "::" stays whole.
    return colons >= 0 ? s.mid(colons + 2) : s;
}

} // namespace

QString ExceptionText(std::exception_ptr error)
{
    try {
        // Derived classes must be caught before their bases: with Exception first, the two special
        // cases would never be reached.
        std::rethrow_exception(error);
    } catch (const EDatabaseError& e) {
        const QString explained = TFirebirdDialect::UserMessage(e);
        return explained.isEmpty() ? e.Display() : explained;
    } catch (const EExplained& e) {
        return e.Message();
    } catch (const Exception& e) {
        return e.Display();
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Exception: ");
    }
}

QString ExceptionDetails(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError& e) {
        return TFirebirdDialect::UserMessage(e).isEmpty() ? QString() : e.Display();
    } catch (const Exception& e) {
        return e.Details();
    } catch (...) {
        return {};
    }
}

} // namespace zalogar
