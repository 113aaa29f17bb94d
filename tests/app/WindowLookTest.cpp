// The main window as built: controls, texts in code page 936, menu, tab
// order, frame, font; and a screenshot for review.
#include "AppTestSupport.h"
#include "app/Controls.h"
#include "app/Texts.h"
#include "platform/CodePage.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <functional>

namespace {

// "D7 AA 41" -> the three bytes.
std::string Bytes(const char* hex)
{
    std::string out;
    // Each byte must be written with two digits. After a lone last digit, the step of two would
    // pass over the null that ends the string.
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        // stoi gives 0 to 255, and the cast keeps the bit pattern where char is signed: D7 is 215,
        // stored as -41, which is the same byte.
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

} // namespace

// Tests of the window as constructed make a bare TForm1; tests that need a started window make a
// TestWindow on an empty or prepared program folder. Nothing is shared between them, so a test may
// change controls freely.
class WindowLookTest : public QObject {
    Q_OBJECT
private slots:
    void fixedTextsAreCodePage936Bytes();
    void captionsAreCodePage936Bytes();
    void controlsStandWhereDefined();
    void controlsStartAsDefined();
    void menuHasItsItemsAndMarks();
    void tabOrderFollowsTheDefinition();
    void frameIsFixedAndCentred();
    void fontFallsBackToAnInstalledChineseFont();
    void screenshot();
};

void WindowLookTest::fixedTextsAreCodePage936Bytes()
{
    // The code page has to be switched before the table below is filled, because the texts are
    // converted to bytes while its rows are being built.
    platform::ScopedCodePage gbk(platform::CodePage::Cp936);
    // In the Fill row, %1 becomes "a%2" and the %2 that came in with it is not replaced again. %3
    // has no value and the last % has no digit, so both stay as they are.
    const struct {
        std::string got;
        std::string want;
    } cases[] = {
        {texts::Local(texts::kConvertCaption), Bytes("D7 AA BB BB")},
        {texts::Local(texts::kStopCaption), Bytes("CD A3 D6 B9")},
        {texts::Local(texts::kPickerTitle), Bytes("D1 A1 D4 F1 C4 BF C2 BC")},
        {texts::Local(texts::kOkCaption), Bytes("C8 B7 B6 A8")},
        // Patterns of status lines: one pass, so a name holding "%2" stays.
        {texts::Fill("%1 and %2, %3 %", {"a%2", "b"}), "a%2 and b, %3 %"},
        // The summary: files count first, then folders, each in decimal.
        {texts::Summary(12, 3), Bytes("20 D7 AA BB BB 20") + "12" + Bytes("20 CE C4 BC FE 20") + "3" +
                                    Bytes("20 C4 BF C2 BC")},
        {texts::Summary(-1, 0), Bytes("20 D7 AA BB BB 20") + "-1" + Bytes("20 CE C4 BC FE 20") + "0" +
                                    Bytes("20 C4 BF C2 BC")},
        {texts::Local(texts::kFilterList),
         "HTML " + Bytes("CE C4 BC FE") + " (*.htm, *.html, *.shtm, *.shtml)|*.htm;*.html;*.shtm;*.shtml|" +
             Bytes("CE C4 B1 BE CE C4 BC FE") + " (*.txt)|*.txt|" + Bytes("CB F9 D3 D0 CE C4 BC FE") +
             " (*.*)|*.*"},
    };
    // The bytes are compared as hexadecimal text so that a failing row prints readable values
    // instead of raw bytes that the console may not show.
    for (const auto& c : cases)
        QCOMPARE(QByteArray::fromStdString(c.got).toHex(' '), QByteArray::fromStdString(c.want).toHex(' '));
}

void WindowLookTest::captionsAreCodePage936Bytes()
{
    TempFolder program;
    TestWindow w(program.path());
    // FromShown() in the loop below turns the captions into bytes of the code page in force, so
    // the switch must last until the end of the test. The window was already built before it.
    platform::ScopedCodePage gbk(platform::CodePage::Cp936);
    const struct {
        const char* control;
        QString shown;
        std::string want;
    } cases[] = {
        {"window", w->windowTitle(), "Verdalo 1.2"},
        {"GroupBoxFolders", w.ui.GroupBoxFolders->title(), Bytes("20 CE C4 BC FE BC D0 3A 20")},
        {"LabelSourceFolder", w.ui.LabelSourceFolder->text(), Bytes("C0 B4 D4 B4 3A")},
        {"ButtonSourceFolder", w.ui.ButtonSourceFolder->text(), Bytes("B4 F2 BF AA")},
        {"LabelResultFolder", w.ui.LabelResultFolder->text(), Bytes("C4 BF B1 EA 3A")},
        {"ButtonResultFolder", w.ui.ButtonResultFolder->text(), Bytes("B4 F2 BF AA")},
        {"GroupBoxSourceFiles", w.ui.GroupBoxSourceFiles->title(), Bytes("D2 AA D7 AA BB BB B5 C4 CE C4 BC FE 3A 20")},
        {"FilterComboBox1[0]", w.ui.FilterComboBox1->itemText(0),
         "HTML " + Bytes("CE C4 BC FE") + " (*.htm, *.html, *.shtm, *.shtml)"},
        {"FilterComboBox1[1]", w.ui.FilterComboBox1->itemText(1), Bytes("CE C4 B1 BE CE C4 BC FE") + " (*.txt)"},
        {"FilterComboBox1[2]", w.ui.FilterComboBox1->itemText(2), Bytes("CB F9 D3 D0 CE C4 BC FE") + " (*.*)"},
        {"LabelCharPerLine", w.ui.LabelCharPerLine->text(), Bytes("C3 BF D0 D0 D7 D6 B7 FB 3A")},
        {"RadioGroupConvertOptions", w.ui.RadioGroupConvertOptions->title(), Bytes("20 D7 AA BB BB C0 E0 D0 CD 20")},
        {"RadioGroupConvertOptions[0]", w.ui.RadioGroupConvertOptions->Item(0), "HTML -> Text"},
        {"RadioGroupConvertOptions[1]", w.ui.RadioGroupConvertOptions->Item(1), "Text -> HTML"},
        {"CheckBoxSubfolders", w.ui.CheckBoxSubfolders->text(), Bytes("C9 A8 C3 E8 D7 D3 CE C4 BC FE BC D0")},
        {"ButtonConvert", w.ui.ButtonConvert->text(), Bytes("D7 AA BB BB")},
        {"MFile", w.ui.MFile->title(), Bytes("CE C4 BC FE")},
        {"MExit", w.ui.MExit->text(), Bytes("CD CB B3 F6")},
        {"MSettings", w.ui.MSettings->title(), Bytes("C9 E8 D6 C3")},
        {"MLanguage", w.ui.MLanguage->title(), Bytes("D3 EF D1 D4")},
        {"MLangEnglish", w.ui.MLangEnglish->text(), Bytes("D3 A2 CE C4")},
        {"MLangRussian", w.ui.MLangRussian->text(), Bytes("D6 D0 CE C4")},
        {"MHelp", w.ui.MHelp->title(), Bytes("B0 EF D6 FA")},
        {"MAbout", w.ui.MAbout->text(), Bytes("B9 D8 D3 DA 2E 2E 2E")},
    };
    for (const auto& c : cases) {
        const std::string got = texts::FromShown(c.shown);
        // The control's name is passed as the message because the rows run in one loop, and a
        // failure would otherwise not tell which caption is wrong.
        QVERIFY2(got == c.want, c.control);
    }
}

void WindowLookTest::controlsStandWhereDefined()
{
    TempFolder program;
    TestWindow w(program.path());
    // Each rectangle is x, y, width and height, measured from the parent's corner and not from the
    // window's. The folder group, for example, ends at 8 + 97 = 105, and the file group starts
    // below it at 112.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
    } cases[] = {
        // The into-target box under the target folder takes a row of 24
        // pixels; what stands below the folders moves down by it.
        {"GroupBoxFolders", "ClientArea", {8, 8, 345, 97}},
        {"LabelSourceFolder", "GroupBoxFolders", {8, 20, 37, 13}},
        {"EditSourceFolder", "GroupBoxFolders", {64, 16, 209, 21}},
        {"ButtonSourceFolder", "GroupBoxFolders", {280, 16, 57, 21}},
        {"LabelResultFolder", "GroupBoxFolders", {8, 44, 33, 13}},
        {"EditResultFolder", "GroupBoxFolders", {64, 40, 209, 21}},
        {"ButtonResultFolder", "GroupBoxFolders", {280, 40, 57, 21}},
        {"CheckBoxIntoTarget", "GroupBoxFolders", {64, 66, 209, 17}},
        {"GroupBoxSourceFiles", "ClientArea", {8, 112, 201, 193}},
        {"FilterComboBox1", "GroupBoxSourceFiles", {8, 16, 185, 21}},
        {"FileListBoxFiles", "GroupBoxSourceFiles", {8, 40, 185, 145}},
        {"LabelCharPerLine", "ClientArea", {216, 116, 97, 13}},
        {"EditCharPerLine", "ClientArea", {320, 112, 33, 21}},
        {"RadioGroupConvertOptions", "ClientArea", {216, 136, 137, 65}},
        // The readable-text box below the direction, the article box below
        // it, set in as a part of it, and the Markdown boxes (one shows at a
        // time) take a row of 24 pixels each; what stands below them moves
        // down by those rows.
        {"CheckBoxReadable", "ClientArea", {216, 208, 137, 17}},
        {"CheckBoxArticle", "ClientArea", {232, 232, 121, 17}},
        {"CheckBoxMarkdownOutput", "ClientArea", {216, 256, 137, 17}},
        {"CheckBoxMarkdownInput", "ClientArea", {216, 256, 137, 17}},
        {"CheckBoxSubfolders", "ClientArea", {216, 280, 137, 17}},
        {"ButtonConvert", "ClientArea", {232, 304, 113, 25}},
        {"ProgressBar1", "ClientArea", {8, 336, 345, 16}},
    };
    for (const auto& c : cases) {
        // The search goes by object name through all levels below the window, so the parent must
        // be checked separately. A control moved into another group would be found all the same,
        // but its position would mean something else.
        const QWidget* control = w->findChild<QWidget*>(c.name);
        QVERIFY2(control, c.name);
        QCOMPARE(control->parentWidget()->objectName(), QString(c.parent));
        QCOMPARE(control->geometry(), c.geometry);
    }
}

void WindowLookTest::controlsStartAsDefined()
{
    TForm1 form; // as constructed, before FormCreate()
    const WindowControls ui(form);
    QCOMPARE(ui.ProgressBar1->minimum(), 0);
    QCOMPARE(ui.ProgressBar1->maximum(), 100);
    QCOMPARE(ui.ProgressBar1->value(), 0);
    // The folder boxes cannot be typed into; a folder is chosen with the button beside each.
    QVERIFY(!ui.EditSourceFolder->isEnabled());
    QVERIFY(!ui.EditResultFolder->isEnabled());
    // The line-width box takes three typed characters.
    ui.EditCharPerLine->clear();
    // keyClicks sends one key at a time as a user would, so the box's limit applies and the fourth
    // digit is dropped.
    QTest::keyClicks(ui.EditCharPerLine, "1234");
    QCOMPARE(ui.EditCharPerLine->text(), QString("123"));
    QCOMPARE(ui.RadioGroupConvertOptions->ItemCount(), 2);
    QCOMPARE(ui.RadioGroupConvertOptions->ItemIndex(), 0);
    QVERIFY(ui.CheckBoxSubfolders->isChecked());
    QVERIFY(!ui.CheckBoxReadable->isChecked());
    QVERIFY(!ui.CheckBoxArticle->isChecked());
    QVERIFY(!ui.CheckBoxMarkdownOutput->isChecked());
    QVERIFY(!ui.CheckBoxMarkdownInput->isChecked());
    QVERIFY(!ui.CheckBoxIntoTarget->isChecked());
    // The form is never shown in this test, so isVisible() would be false for both boxes.
    // isVisibleTo() tells whether a box would show if the form did.
    QVERIFY(!ui.CheckBoxMarkdownInput->isVisibleTo(&form));
    QVERIFY(ui.CheckBoxMarkdownOutput->isVisibleTo(&form));
    ui.RadioTextToHtml->setChecked(true); // the Markdown box of the direction shows
    QVERIFY(ui.CheckBoxMarkdownInput->isVisibleTo(&form));
    QVERIFY(!ui.CheckBoxMarkdownOutput->isVisibleTo(&form));
    // Turning the direction back restores the starting state for the checks that follow.
    ui.RadioHtmlToText->setChecked(true);
    QCOMPARE(ui.FileListBoxFiles->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The mask must be the pattern part of the first filter entry, since that entry is the one
    // chosen at the start.
    QCOMPARE(ui.FileListBoxFiles->Mask(), std::string("*.htm;*.html;*.shtm;*.shtml"));
    QCOMPARE(ui.FilterComboBox1->count(), 3);
    QCOMPARE(ui.FilterComboBox1->currentIndex(), 0);
    QVERIFY(form.StatusText().empty());
    // The fields before FormCreate().
    QVERIFY(!form.Converting());
    QVERIFY(form.ProgramFolder().empty());
    QVERIFY(form.LanguageName().empty());
    // The engine's lists, counters and rule line must be empty before any run has filled them.
    QVERIFY(form.Engine().TextLines.empty() && form.Engine().FolderList.empty() && form.Engine().PageLines.empty());
    QCOMPARE(form.Engine().FolderCount.load(), 0);
    QCOMPARE(form.Engine().FileCount.load(), 0);
    QVERIFY(form.Engine().RuleLine.empty());
}


void WindowLookTest::menuHasItsItemsAndMarks()
{
    TForm1 form;
    const WindowControls ui(form);
    // A menu bar lists the action that stands for each menu, not the menu itself, so the
    // comparison is made with menuAction(). The order in the list is checked too.
    const QList<QAction*> bar{ui.MFile->menuAction(), ui.MSettings->menuAction(), ui.MHelp->menuAction()};
    QCOMPARE(ui.MainMenu1->actions(), bar);
    // File: the preview, a separator, Exit.
    const QList<QAction*> file = ui.MFile->actions();
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[0], ui.MPreview);
    // The separator has no name to compare, so its kind is checked instead.
    QVERIFY(file[1]->isSeparator());
    QCOMPARE(file[2], ui.MExit);
    QCOMPARE(ui.MSettings->actions(), QList<QAction*>{ui.MLanguage->menuAction()});
    QCOMPARE(ui.MLanguage->actions(), (QList<QAction*>{ui.MLangEnglish, ui.MLangRussian}));
    QCOMPARE(ui.MHelp->actions(), QList<QAction*>{ui.MAbout});
    // English is marked as the window is defined; a load marks the item of
    // its name, compared exactly, and no item for any other name.
    QVERIFY(ui.MLangEnglish->isChecked() && !ui.MLangRussian->isChecked());
    const struct {
        const char* name;
        bool english;
        bool russian;
    } cases[] = {
        {"Russian", false, true},
        {"English", true, false},
        {"english", false, false},
        {"Klingon", false, false},
    };
    // The rows share one form and their order matters. "english" comes after "English", so its row
    // shows that an unknown name also takes away the mark set before it.
    for (const auto& c : cases) {
        form.LoadLanguage(c.name);
        QVERIFY2(ui.MLangEnglish->isChecked() == c.english && ui.MLangRussian->isChecked() == c.russian, c.name);
    }
}

void WindowLookTest::tabOrderFollowsTheDefinition()
{
    TForm1 form;
    // The folder boxes are in the list although they are disabled: the focus chain holds widgets
    // whether or not they can take the focus at the moment.
    const QStringList want{"EditSourceFolder", "ButtonSourceFolder", "EditResultFolder", "ButtonResultFolder",
                           "CheckBoxIntoTarget", "FileListBoxFiles", "FilterComboBox1", "RadioHtmlToText", "RadioTextToHtml",
                           "CheckBoxReadable", "CheckBoxArticle", "CheckBoxMarkdownOutput", "ButtonConvert",
                           "CheckBoxSubfolders",
                           "EditCharPerLine"};
    QStringList got;
    // The focus chain is a ring through the widgets of the window, so the walk may start anywhere.
    // It starts here because this box is to come first.
    QWidget* first = WindowControls(form).EditSourceFolder;
    for (QWidget* w = first; w && got.size() < want.size(); w = w->nextInFocusChain()) {
        // The chain also passes through widgets that are not in the list, such as labels and group
        // boxes; they are skipped, and the order of the rest is compared.
        if (want.contains(w->objectName()) && !got.contains(w->objectName()))
            got << w->objectName();
        // Without this stop, the walk would go round the ring for ever if one of the wanted names
        // were absent. As it is, the shorter list makes the comparison fail.
        if (w->nextInFocusChain() == first)
            break;
    }
    QCOMPARE(got, want);
}

void WindowLookTest::frameIsFixedAndCentred()
{
    TempFolder program;
    TestWindow w(program.path());
    w->show();
    // The position of the frame can be relied on only once the window is on the screen, so the
    // test waits before it measures.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // Client area 362 x 377 below the menu bar, the status bar its last 19 rows.
    QCOMPARE(w.ui.ClientArea->size(), QSize(362, 358));
    // The two heights make up the client area: 358 + 19 = 377.
    QCOMPARE(w.ui.StatusBar1->height(), 19);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the status bar
    // begins one row further down with no gap.
    QCOMPARE(w.ui.StatusBar1->geometry().top(), w.ui.ClientArea->geometry().bottom() + 1);
    QCOMPARE(w->width(), 362);
    QCOMPARE(w->height(), w.ui.MainMenu1->height() + 377);
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    const QPoint offCentre = w->frameGeometry().center() - w->screen()->availableGeometry().center();
    // The two distances are added, which leaves about a pixel each way for the rounding of centres
    // when a width or height is even.
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QString("off by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

void WindowLookTest::fontFallsBackToAnInstalledChineseFont()
{
    TForm1 form;
    // This is the font asked for, which need not be installed. QFontInfo below tells which one is
    // really used.
    QCOMPARE(form.font().families().value(0), QStringLiteral("宋体"));
    // The size is set in pixels and not in points, so it does not change with the screen's
    // resolution and the texts keep fitting the fixed controls.
    QCOMPARE(form.font().pixelSize(), 12);
    const QFontInfo used(WindowControls(form).ButtonConvert->font());
    QCOMPARE(used.pixelSize(), 12);
    // The test does not name the replacement font, as that depends on the machine; it asks that
    // the family found can write Simplified Chinese.
    QVERIFY2(QFontDatabase::writingSystems(used.family()).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(used.family()));
}

void WindowLookTest::screenshot()
{
    TempFolder program;
    // The two pages give the file list something to show in the picture.
    program.Write("index.htm", "<p>x</p>");
    program.Write("news.html", "<p>y</p>");
    TestWindow w(program.path());
    // The summary is set directly, without a run, so that the picture has text in the status bar
    // as well.
    w->SetStatus(texts::Summary(12, 3));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // The picture is put beside the test program and replaces the one from an earlier run. The
    // test checks that it could be saved, not what it looks like.
    const QString file = QCoreApplication::applicationDirPath() + "/verdalo-window.png";
    QVERIFY(w->grab().save(file));
}

// The caller gets Qt Test's own result, 0 when each slot passed, and can add it to those of other
// test classes.
int RunWindowLookTest(int argc, char** argv)
{
    WindowLookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowLookTest.moc"
