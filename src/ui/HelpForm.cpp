/*
 * Shows the built-in help pages in a separate window with contents, back and close buttons. The
 * constructor only prepares the browser; no page is loaded until ShowContents is called, so a
 * caller calls it before showing the window.
 */
#include "ui/HelpForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Resources of a static library are registered only when something names them.
static void InitHelpResources()
{
    // The macro declares a global function, so this wrapper has to stay outside the namespace.
    Q_INIT_RESOURCE(ui);
}

namespace zalogar::ui {

// Qt::Window makes it a window of its own even with a parent, which still owns it.
THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    InitHelpResources();
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справка — Залогар"));
    browser_ = new QTextBrowser;
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({QStringLiteral(":/help")});

    auto* contents = new QPushButton(QStringLiteral("Содержание"));
    auto* back = new QPushButton(QStringLiteral("Назад"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    connect(contents, &QPushButton::clicked, this, &THelpForm::ShowContents);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    // The browser's history drives the button; it starts disabled because no page has been visited
    // yet.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes it, as it does every other window of the program.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    back->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(640, 560);
}

void THelpForm::ShowContents()
{
    // Going through setSource keeps the page being read in the history, so Back can return to it.
    browser_->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
}

} // namespace zalogar::ui
