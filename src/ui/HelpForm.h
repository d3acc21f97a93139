#pragma once
// The help: short pages shipped inside the program and shown in a browser window of its own.

#include <QWidget>

class QTextBrowser;

namespace zalogar::ui {

class THelpForm : public QWidget
{
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return browser_; }
    // Opens the contents page.
    void ShowContents();

private:
    QTextBrowser* browser_;
};

} // namespace zalogar::ui
