#include "About.h"

#include "Texts.h"
#include "ui_About.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

TAboutBox* AboutBox = nullptr;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TAboutBox>())
{
    ui_->setupUi(this);
    Panel1 = ui_->Panel1;
    ProgramIcon = ui_->ProgramIcon;
    LabelAuthor = ui_->LabelAuthor;
    LabelEmail = ui_->LabelEmail;
    OKButton = ui_->OKButton;
    LabelSite = ui_->LabelSite;
    LabelAbout = ui_->LabelAbout;
    LabelTitle = ui_->LabelTitle;

    // A fixed dialog frame with a title and a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(328, 161);
    setFont(FormFont());

    // Button-face background; the title in the colour of an active title
    // bar (the palette's highlight stands for it here).
    const QColor face = palette().color(QPalette::Button);
    SetColour(this, QPalette::Window, face);
    setAutoFillBackground(true);
    SetColour(LabelTitle, QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
    SetColour(LabelAbout, QPalette::WindowText, kMaroon);
    SetColour(LabelAuthor, QPalette::WindowText, kNavy);
    SetColour(LabelEmail, QPalette::WindowText, kTeal);
    SetColour(LabelSite, QPalette::WindowText, kBlue);

    // The defined size of a label is its least size.
    for (QLabel* label : {LabelAuthor, LabelEmail, LabelSite, LabelAbout, LabelTitle})
        label->setMinimumSize(label->size());
    SetText(LabelAbout, texts::Local(texts::kAboutLine));
    SetText(LabelAuthor, texts::Local(texts::kAuthorLine));
    SetText(LabelEmail, texts::Local(texts::kContactEmail));
    SetText(LabelSite, texts::Local(texts::kHomePage));
    SetText(LabelTitle, texts::Local(texts::kWindowTitle));

    Panel1->installEventFilter(this);
    LabelSite->installEventFilter(this);

    if (!AboutBox)
        AboutBox = this;
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::SetUrlOpener(UrlOpener* opener) { opener_ = opener ? opener : &desktop_; }

std::string TAboutBox::Caption() const { return texts::FromShown(windowTitle()); }

void TAboutBox::SetCaption(const std::string& text) { setWindowTitle(texts::Shown(text)); }

std::string TAboutBox::Text(const QLabel* label) { return texts::FromShown(label->text()); }

void TAboutBox::SetText(QLabel* label, const std::string& text)
{
    label->setText(texts::Shown(text));
    // Like a label that sizes itself: as wide as its text (a wrapping label
    // keeps its width and grows down), never smaller than defined and never
    // past the panel's edge.
    const int room = Panel1->contentsRect().right() + 1 - label->x();
    int width = label->minimumWidth();
    if (!label->wordWrap())
        width = std::max(width, std::min(label->sizeHint().width(), room));
    int height = label->minimumHeight();
    height = std::max(height, label->wordWrap() ? label->heightForWidth(width) : label->sizeHint().height());
    label->resize(width, height);
}

void TAboutBox::LabelSiteMouseMove()
{
    LabelSite->setCursor(Qt::PointingHandCursor);
    SetColour(LabelSite, QPalette::WindowText, kRed);
}

void TAboutBox::Panel1MouseMove() { SetColour(LabelSite, QPalette::WindowText, kBlue); }

void TAboutBox::LabelSiteMouseDown()
{
    const QUrl address = WebAddress(Text(LabelSite));
    if (!address.isEmpty())
        opener_->OpenUrl(address);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // The labels other than the site label and the icon do not follow the
    // pointer: a move over them reaches neither them nor the panel, so the
    // site label keeps its colour until the pointer crosses the bare panel.
    if (watched == LabelSite) {
        switch (event->type()) {
        case QEvent::MouseMove:
            LabelSiteMouseMove();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            LabelSiteMouseDown();
            return true;
        default:
            break;
        }
    } else if (watched == Panel1 && event->type() == QEvent::MouseMove) {
        Panel1MouseMove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button: Escape does not close the box.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
}

QUrl WebAddress(const std::string& text)
{
    const QUrl url(texts::Shown(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

QFont FormFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

QIcon VerdaloIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/verdalo-%1.png").arg(size), QSize(size, size));
    return icon;
}
