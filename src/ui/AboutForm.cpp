/*
 * Builds the about box: a picture painted in code, the title, and the installation's author and
 * mail addresses. The contact is read from the settings file first and handed to the constructor,
 * so the dialog itself reads no settings. Each address becomes a link label, and activating it
 * passes the mail link to the desktop.
 */
#include "ui/AboutForm.h"

#include "data/DbIni.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace zalogar::ui {

namespace {

// The program's picture: a pawn ticket with a coin, drawn rather than shipped as a file.
QPixmap Picture()
{
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 90), 2));
    p.setBrush(QColor(250, 245, 225));
    p.drawRoundedRect(QRectF(8, 14, 62, 74), 6, 6);
    p.setPen(QPen(QColor(120, 120, 140), 2));
    for (int y = 32; y <= 72; y += 10)
        p.drawLine(18, y, 58, y);
    // Painted after the ticket, so the coin lies over its lower right part.
    p.setPen(QPen(QColor(150, 110, 20), 2));
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QRectF(46, 44, 42, 42));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(QRectF(46, 44, 42, 42), Qt::AlignCenter, QStringLiteral("З"));
    return pm;
}

} // namespace

// setQuery replaces whatever query the address brought along, so the subject is the one parameter
// of the link.
QUrl TAboutForm::MailUrl(const QString& address)
{
    QUrl url(QStringLiteral("mailto:") + address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Zalogar project"));
    url.setQuery(query);
    return url;
}

TAboutContact TAboutContact::Read(const QString& iniPath)
{
    const TIniFile ini(iniPath);
    TAboutContact c;
    c.Author = ini.ReadString(QStringLiteral("ABOUT"), QStringLiteral("AUTHOR"), QString()).trimmed();
    // Blank parts are dropped: "x; ;y" gives two entries, x and y. An empty value splits into one
    // empty part, so the list stays empty and the form shows where to set it.
    for (const QString& a :
         ini.ReadString(QStringLiteral("ABOUT"), QStringLiteral("MAIL"), QString()).split(QLatin1Char(';')))
        if (!a.trimmed().isEmpty())
            c.Addresses << a.trimmed();
    return c;
}

TAboutForm::TAboutForm(const TAboutContact& contact, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));

    auto* picture = new QLabel;
    picture->setPixmap(Picture());

    auto* title = new QLabel(QStringLiteral("<b style='font-size:14pt'>Залогар 2</b><br>"
                                            "Учет договоров залога ломбарда"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Author:")), 0, 0);
    // No made-up contact: what the installation did not set says where to set it.
    const QString unset = QStringLiteral("не указан (db.ini, раздел [ABOUT], ключ %1)");
    auto* author = new QLabel(contact.Author.isEmpty() ? unset.arg(QStringLiteral("AUTHOR")) : contact.Author);
    author->setObjectName(QStringLiteral("AuthorLabel"));
    author->setEnabled(!contact.Author.isEmpty());
    grid->addWidget(author, 0, 1);
    // Row 0 holds the author, so mail rows and the numbers in their object names both start at 1.
    int row = 1;
    if (contact.Addresses.isEmpty()) {
        grid->addWidget(new QLabel(QStringLiteral("mail to:")), row, 0);
        auto* none = new QLabel(unset.arg(QStringLiteral("MAIL")));
        none->setObjectName(QStringLiteral("MailLink1"));
        none->setEnabled(false);
        grid->addWidget(none, row, 1);
    }
    for (const QString& address : contact.Addresses) {
        grid->addWidget(new QLabel(QStringLiteral("mail to:")), row, 0);
        // One arg call fills both places, so percent escapes in the encoded link, such as %20, are
        // not searched for place markers. The visible address is escaped because the label renders
        // HTML.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(MailUrl(address).toString(QUrl::FullyEncoded), address.toHtmlEscaped()));
        link->setObjectName(QStringLiteral("MailLink%1").arg(row));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [](const QString& href) { QDesktopServices::openUrl(QUrl(href)); });
        grid->addWidget(link, row, 1);
        ++row;
    }

    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addLayout(grid);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    // Attaching the layouts to the dialog makes it the parent of the labels and buttons created
    // above without one, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

} // namespace zalogar::ui
