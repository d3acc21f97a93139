#include "ui/ErrorDisplay.h"

#include "data/Errors.h"

#include <QMessageBox>
#include <QWidget>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zalogar::ui {

namespace {

ErrorSink& Sink()
{
    static ErrorSink sink;
    return sink;
}

QString TypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                               std::free);
    QString s = QString::fromUtf8(status == 0 && name ? name.get() : type.name());
    const qsizetype colons = s.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? s.mid(colons + 2) : s;
}

} // namespace

QString ExceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const zalogar::Exception& e) {
        return e.Display();
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Exception: ");
    }
}

void ShowErrorText(const QString& text)
{
    if (Sink()) {
        Sink()(text);
        return;
    }
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

void ShowCurrentException()
{
    ShowErrorText(ExceptionText(std::current_exception()));
}

ErrorSink SetErrorSink(ErrorSink sink)
{
    return std::exchange(Sink(), std::move(sink));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

} // namespace zalogar::ui
