// The About box: its look, the site label's colours, the click that opens
// the address it shows (only a web address), and closing it.
#include "AppTestSupport.h"
#include "app/About.h"
#include "app/Texts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Keeps the addresses handed to the browser.
class OpenedUrls final : public UrlOpener {
public:
    void OpenUrl(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

QColor TextColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Moves the pointer onto `where` in `widget` (its middle by default), as
// the user would: from the dialog's border, since a move that does not
// change the position is no move.
void PointAt(QWidget* widget, QPoint where = {})
{
    QTest::mouseMove(widget->window(), QPoint(2, 2));
    QTest::mouseMove(widget, where.isNull() ? widget->rect().center() : where);
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void controlsStandAsDefined();
    void siteLabelColours();
    void anyButtonOpensTheAddress_data();
    void anyButtonOpensTheAddress();
    void onlyWebAddressesAreOpened_data();
    void onlyWebAddressesAreOpened();
    void languageFileSetsTheAddressOpened();
    void keys_data();
    void keys();
    void keepsItsStateBetweenShowings();
    void programIcon();
    void screenshot();
};

void AboutBoxTest::controlsStandAsDefined()
{
    TAboutBox box;
    QCOMPARE(box.size(), QSize(328, 161));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.windowTitle(), texts::Shown(texts::Local("关于程序")));
    QVERIFY(box.OKButton->isDefault());
    QCOMPARE(box.OKButton->text(), texts::Shown(texts::Local("确定")));
    // The members in the order of their declaration.
    const QList<QObject*> members{box.Panel1,   box.ProgramIcon, box.LabelAuthor, box.LabelEmail,
                                  box.OKButton, box.LabelSite,   box.LabelAbout,  box.LabelTitle};
    QCOMPARE(members.count(nullptr), 0);

    const struct {
        QWidget* control;
        QWidget* parent;
        QRect geometry; // a label's size is its least size: its text may widen it
        QColor colour;  // invalid: not checked
        bool bold;
        bool underline;
    } cases[] = {
        {box.Panel1, &box, {8, 8, 313, 145}, {}, false, false},
        {box.ProgramIcon, box.Panel1, {8, 8, 32, 32}, {}, false, false},
        {box.LabelTitle, box.Panel1, {48, 8, 205, 13}, box.palette().color(QPalette::Highlight), true, false},
        {box.LabelAbout, box.Panel1, {48, 24, 143, 13}, QColor(128, 0, 0), false, false},
        {box.LabelAuthor, box.Panel1, {8, 48, 93, 13}, QColor(0, 0, 128), true, false},
        {box.LabelEmail, box.Panel1, {8, 64, 146, 13}, QColor(0, 128, 128), true, false},
        {box.LabelSite, box.Panel1, {8, 80, 293, 13}, kBlue, false, true},
        {box.OKButton, &box, {119, 116, 74, 25}, {}, false, false},
    };
    for (const auto& c : cases) {
        const QString name = c.control->objectName();
        QVERIFY2(c.control->parentWidget() == c.parent, qPrintable(name));
        QCOMPARE(c.control->pos(), c.geometry.topLeft());
        if (qobject_cast<QLabel*>(c.control) && c.control != box.ProgramIcon) {
            QCOMPARE(c.control->minimumSize(), c.geometry.size());
            QVERIFY2(c.control->geometry().right() <= box.Panel1->contentsRect().right(), qPrintable(name));
        } else {
            QCOMPARE(c.control->size(), c.geometry.size());
        }
        if (c.colour.isValid())
            QVERIFY2(TextColour(c.control) == c.colour, qPrintable(name));
        QVERIFY2(c.control->font().bold() == c.bold, qPrintable(name));
        QVERIFY2(c.control->font().underline() == c.underline, qPrintable(name));
        QCOMPARE(c.control->font().pixelSize(), 12);
    }
    QVERIFY(box.LabelEmail->wordWrap());
    QCOMPARE(box.Panel1->frameShape(), QFrame::Box); // lowered outside, raised inside
    QCOMPARE(box.Panel1->frameShadow(), QFrame::Sunken);
    // The button is drawn over the panel.
    QVERIFY(box.children().indexOf(box.OKButton) > box.children().indexOf(box.Panel1));
    // The lines of ours.
    QCOMPARE(TAboutBox::Text(box.LabelTitle), std::string("Verdalo 1.2"));
    QCOMPARE(TAboutBox::Text(box.LabelAbout), std::string(texts::kAboutLine));
    QCOMPARE(TAboutBox::Text(box.LabelAuthor), std::string(texts::kAuthorLine));
    QCOMPARE(TAboutBox::Text(box.LabelEmail), std::string(texts::kContactEmail));
    QCOMPARE(TAboutBox::Text(box.LabelSite), std::string(texts::kHomePage));
}

void AboutBoxTest::siteLabelColours()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(TextColour(box.LabelSite), kBlue);

    // Over the site label it turns red with a hand cursor; over the other
    // labels, the icon and the button it stays as it is; over the bare panel
    // it turns blue.
    const struct {
        QWidget* where;
        QColor want;
    } moves[] = {
        {box.LabelSite, kRed},   {box.LabelAuthor, kRed}, {box.ProgramIcon, kRed},
        {box.OKButton, kRed},    {box.LabelTitle, kRed},  {box.Panel1, kBlue},
        {box.LabelEmail, kBlue}, {box.LabelSite, kRed},
    };
    for (const auto& m : moves) {
        // The middle of the panel is under the button.
        PointAt(m.where, m.where == box.Panel1 ? QPoint(box.Panel1->width() - 10, box.Panel1->height() - 10) : QPoint());
        QVERIFY2(TextColour(box.LabelSite) == m.want, qPrintable(m.where->objectName()));
    }
    QCOMPARE(box.LabelSite->cursor().shape(), Qt::PointingHandCursor);
}

void AboutBoxTest::anyButtonOpensTheAddress_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void AboutBoxTest::anyButtonOpensTheAddress()
{
    QFETCH(Qt::MouseButton, button);
    TAboutBox box;
    OpenedUrls urls;
    box.SetUrlOpener(&urls);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QTest::mouseClick(box.LabelSite, button, Qt::NoModifier, box.LabelSite->rect().center());

    QCOMPARE(urls.opened, QList<QUrl>{QUrl(QString::fromUtf8(texts::kHomePage))});
    QVERIFY(box.isVisible()); // the box stays open
}

void AboutBoxTest::onlyWebAddressesAreOpened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opened");

    // An http or https address with a host is opened as it is written.
    QTest::newRow("https") << "https://verdalo.example.org/" << true;
    QTest::newRow("http with query") << "http://example.com/a/b?c=d#e" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://Example.org/" << true;
    QTest::newRow("international host") << "https://пример.рф/" << true;
    // Anything else the system might start or open is ignored.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no scheme") << "verdalo.example.org" << false;
    QTest::newRow("program") << "/usr/bin/xterm" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("other scheme") << "ftp://example.org/" << false;
    QTest::newRow("mail") << "mailto:verdalo@example.org" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "https:///etc/passwd" << false;
    QTest::newRow("blank before") << " https://example.org/" << false;
    QTest::newRow("blank inside") << "https://example.org/a b" << false;
}

void AboutBoxTest::onlyWebAddressesAreOpened()
{
    QFETCH(QString, text);
    QFETCH(bool, opened);
    TAboutBox box;
    OpenedUrls urls;
    box.SetUrlOpener(&urls);
    box.SetText(box.LabelSite, texts::FromShown(text));

    box.LabelSiteMouseDown();

    QCOMPARE(urls.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(urls.opened.front(), QUrl(text));
}

void AboutBoxTest::languageFileSetsTheAddressOpened()
{
    TempFolder program;
    program.Write("language/English.ini", "[Interface]\r\nAboutBox->LabelSite->Caption=https://example.net/verdalo\r\n");
    TestWindow w(program.path());
    OpenedUrls urls;
    AboutBox->SetUrlOpener(&urls);

    AboutBox->LabelSiteMouseDown();

    QCOMPARE(urls.opened, QList<QUrl>{QUrl("https://example.net/verdalo")});
}

void AboutBoxTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    // Enter presses the OK button; there is no cancel button for Escape.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void AboutBoxTest::keys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    TAboutBox box;
    bool stillOpen = false;
    QTimer::singleShot(0, &box, [&] {
        QTest::keyClick(&box, Qt::Key(key));
        stillOpen = box.isVisible();
        box.close(); // the close box
    });
    const int result = box.exec();
    QCOMPARE(stillOpen, !closes);
    QCOMPARE(result, closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!box.isVisible());
}

void AboutBoxTest::keepsItsStateBetweenShowings()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PointAt(box.LabelSite);
    QCOMPARE(TextColour(box.LabelSite), kRed);
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());

    QColor colourShown;
    qDebug() << "cursor" << QCursor::pos() << box.LabelSite->mapToGlobal(QPoint(0,0)) << box.geometry();
    QTimer::singleShot(0, &box, [&] {
        qDebug() << "cursor" << QCursor::pos() << box.LabelSite->mapToGlobal(QPoint(0,0)) << box.geometry();
        colourShown = TextColour(box.LabelSite);
        box.close();
    });
    box.exec();
    QCOMPARE(colourShown, kRed);
}

void AboutBoxTest::programIcon()
{
    TAboutBox box;
    const QPixmap icon = box.ProgramIcon->pixmap();
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(box.ProgramIcon->hasScaledContents());
    // The same picture as the program's own icon at 32 x 32.
    QCOMPARE(icon.toImage(), VerdaloIcon().pixmap(32, 32).toImage());
    for (int size : {16, 32, 48, 64, 128, 256})
        QVERIFY(VerdaloIcon().availableSizes().contains(QSize(size, size)));
    TForm1 form;
    QVERIFY(!form.windowIcon().isNull());
}

void AboutBoxTest::screenshot()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PointAt(box.LabelSite);
    const QString file = QCoreApplication::applicationDirPath() + "/verdalo-about.png";
    QVERIFY(box.grab().save(file));
}

int RunAboutBoxTest(int argc, char** argv)
{
    AboutBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AboutBoxTest.moc"
