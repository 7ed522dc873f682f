/*
 * Builds the about box at fixed positions and sizes, with its picture taken from the resources
 * compiled into this library. The version label is filled on every show that the program asks for,
 * so it always reports the running executable. Link clicks are passed to ShellOpenUrl instead of
 * being opened by Qt, and ShowAboutBox runs the box modally through TScopedDialog.
 */
#include "output/ui/TForm20.h"

#include "output/UpdateCheck.h"
#include "output/WebSite.h"
#include "pages/VersionInfo.h"
#include "platform/Paths.h"
#include "platform/ui/ScopedDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

// Resources of a static library must be registered explicitly; outside any namespace.
static void InitAboutResources() { Q_INIT_RESOURCE(about); }

namespace korva {

TForm20::TForm20(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("About Korva"));
    setFixedSize(362, 200);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The static local runs the registration once per process, on the first construction, and
    // before the pixmap below is loaded from ":/images/about".
    static const bool registered = (InitAboutResources(), true);
    (void)registered;
    Image1 = new QLabel(this);
    Image1->setGeometry(16, 16, 128, 128);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/about")));
    Label1 = new QLabel(QStringLiteral("Korva"), this);
    Label1->setGeometry(164, 20, 180, 32);
    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setPixelSize(21);
    Label1->setFont(nameFont);
    Label3 = new QLabel(this);
    Label3->setGeometry(164, 64, 180, 17);
    const QString site = QString::fromLatin1(kWebSiteAddress);
    LinkLabel1 = new QLabel(QStringLiteral("<a href=\"%1\">Visit website ...</a>").arg(site.toHtmlEscaped()), this);
    LinkLabel1->setGeometry(164, 96, 180, 17);
    LinkLabel1->setTextFormat(Qt::RichText);
    LinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Kept off so a click only emits linkActivated, which the connect below routes to
    // LinkLabel1LinkClick.
    LinkLabel1->setOpenExternalLinks(false);
    LinkLabel1->setToolTip(site);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setGeometry(266, 160, 80, 27);
    Button1->setDefault(true);

    connect(LinkLabel1, &QLabel::linkActivated, this, &TForm20::LinkLabel1LinkClick);
    connect(Button1, &QPushButton::clicked, this, &TForm20::Button1Click);
}

void TForm20::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and do not refresh the text.
    if (!e->spontaneous())
        FormShow();
}

void TForm20::FormShow() { Label3->setText(AboutVersionText(VersionInfo(QCoreApplication::applicationFilePath()))); }

void TForm20::LinkLabel1LinkClick(const QString& link) { ShellOpenUrl(link); }

void ShowAboutBox(QWidget* owner) { TScopedDialog<TForm20>(std::in_place, owner).Exec(); }

} // namespace korva
