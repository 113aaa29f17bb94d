// Start-up, the settings file read at start-up and written at the end, and
// where that file stands.
#include "AppTestSupport.h"
#include "app/Controls.h"
#include "app/SettingsLocation.h"
#include "platform/FileMask.h"
#include "platform/ProfileFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

// The fallback "<missing>" is no setting's own value, so a comparison with it holds when the key
// is not in the file, as for a box that was never on.
std::string Setting(const std::string& file, const char* section, const char* key)
{
    return platform::ReadProfileString(file, section, key, "<missing>");
}

} // namespace

// The class has no fields. A test that needs a program folder makes its own TempFolder, so no
// settings file passes from one test to the next. Qt Test calls a slot ending in _data first, then
// runs the slot of the same name once for each row.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartUsesDefaultsAndWritesAllKeys();
    void readsTheSettingsFile_data();
    void readsTheSettingsFile();
    void savedFoldersAreReplacedAtStartUp_data();
    void savedFoldersAreReplacedAtStartUp();
    void chosenFoldersAreWrittenAtTheEnd();
    void folderNamedWithLineBreaksSetsNoKeys();
    void exitItemAndCloseBoxEndTheSameWay_data();
    void exitItemAndCloseBoxEndTheSameWay();
    void failingWriteAtTheEndIsShown();
    void settingsFileLocation_data();
    void settingsFileLocation();
};

// The window stands in a block of its own because the settings file is written as the window goes.
// The keys can therefore be read back only after the closing brace.
void SettingsTest::firstStartUsesDefaultsAndWritesAllKeys()
{
    TempFolder program;
    // Four entries try the default filter: two pages, one with its extension in capitals, a text
    // file, and a folder whose name fits the mask. The two pages must be listed and the other two
    // left out.
    program.Write("index.htm", "");
    program.Write("b.HTML", "");
    program.Write("notes.txt", "");
    program.MakeFolder("pages.htm");
    const std::string programFolder = program.path() + "/";
    const std::string file = program / "verdalo.ini";
    {
        TestWindow w(program.path());
        QCOMPARE(w->SettingsPath(), file);
        QCOMPARE(w->ProgramFolder(), programFolder);
        QCOMPARE(w->LanguageName(), std::string("English"));
        QVERIFY(w.ui.MLangEnglish->isChecked());
        QCOMPARE(w->CharsPerLine(), 75);
        QCOMPARE(w.ui.EditCharPerLine->text(), QString("75"));
        QCOMPARE(w.ui.EditSourceFolder->Text(), programFolder);
        QCOMPARE(w.ui.EditResultFolder->Text(), programFolder);
        // index.htm was written first but stands second, so the list goes by name. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(w.ui.FileListBoxFiles->Names(), (platform::StringList{"b.HTML", "index.htm"}));
        QCOMPARE(QApplication::applicationDisplayName(), QString("Verdalo 1.2"));
        QVERIFY(w.errors.shown.empty());
        QVERIFY(!Exists(file)); // nothing is written before the end
    }
    QCOMPARE(Setting(file, "Options", "Language"), std::string("English"));
    QCOMPARE(Setting(file, "Configuration", "Source Folder"), programFolder);
    QCOMPARE(Setting(file, "Configuration", "Result Folder"), programFolder);
    QCOMPARE(Setting(file, "Options", "Chars Per Line"), std::string("75"));
    // The readable-text and article boxes were never on: their keys are not written.
    QCOMPARE(Setting(file, "Options", "Readable Text"), std::string("<missing>"));
    QCOMPARE(Setting(file, "Options", "Article Only"), std::string("<missing>"));
}

// Each row is a whole settings file and what the window must make of it. The last row also ends
// its lines with a bare line feed where the others use CR LF, and its 0X1f is 16 + 15 = 31.
void SettingsTest::readsTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("russianMarked");

    // "Chars Per Line" is a whole number, decimal or hexadecimal; anything
    // else gives 75, and no range is checked.
    QTest::newRow("0x50") << QByteArray("[Options]\r\nChars Per Line=0x50\r\n") << "English" << 80 << false;
    // The $ prefix means hexadecimal just as 0x does: 5 * 16 + 0 = 80.
    QTest::newRow("$50") << QByteArray("[Options]\r\nChars Per Line=$50\r\n") << "English" << 80 << false;
    QTest::newRow("blanks around") << QByteArray("[Options]\r\nChars Per Line= 60 \r\n") << "English" << 60 << false;
    QTest::newRow("a word") << QByteArray("[Options]\r\nChars Per Line=wide\r\n") << "English" << 75 << false;
    // The sign is kept and the value goes into the box as it is, since a width is not limited when
    // it is read.
    QTest::newRow("negative") << QByteArray("[Options]\r\nChars Per Line=-5\r\n") << "English" << -5 << false;
    // The box takes three typed characters, but a width from the file must not be cut to fit: the
    // text is compared with all four digits of 1000.
    QTest::newRow("wider than the box") << QByteArray("[Options]\r\nChars Per Line=1000\r\n") << "English" << 1000
                                        << false;
    // A key without a value counts as no number, so it gives the same 75 as a word does.
    QTest::newRow("empty") << QByteArray("[Options]\r\nChars Per Line=\r\n") << "English" << 75 << false;
    // Sections and keys are found whatever their letter case.
    QTest::newRow("other letter case")
        << QByteArray("[OPTIONS]\nlanguage=Russian\nCHARS PER LINE=0X1f\n") << "Russian" << 31 << true;
}

void SettingsTest::readsTheSettingsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(bool, russianMarked);
    TempFolder program;
    // The file must be there before the window is made, because the window reads it while it
    // starts.
    program.Write("verdalo.ini", content.toStdString());
    TestWindow w(program.path());
    QCOMPARE(QString::fromStdString(w->LanguageName()), language);
    QCOMPARE(w->CharsPerLine(), width);
    QCOMPARE(w.ui.EditCharPerLine->text(), QString::number(width));
    QCOMPARE(w.ui.MLangRussian->isChecked(), russianMarked);
    // A value that is not a number is replaced by the default without a message.
    QVERIFY(w.errors.shown.empty());
}

void SettingsTest::savedFoldersAreReplacedAtStartUp_data()
{
    QTest::addColumn<bool>("sourceExists");
    QTest::newRow("other folders") << true;
    QTest::newRow("source folder deleted") << false;
}

// The folders saved by an earlier run are not taken up again: both boxes show the program's own
// folder, whether the saved source folder still exists or not.
void SettingsTest::savedFoldersAreReplacedAtStartUp()
{
    QFETCH(bool, sourceExists);
    TempFolder program, other;
    program.Write("mine.htm", "");
    other.Write("theirs.htm", "");
    // In the first row the saved folder exists and holds theirs.htm, so a window that used it
    // would list that name instead of mine.htm. In the second row the folder "gone" was never
    // made.
    const std::string source = sourceExists ? other.path() + "/" : other / "gone/";
    // The / binds tighter than +, so the path other / "out/\n" is built first and brings the line
    // feed that ends the last line.
    program.Write("verdalo.ini", "[Configuration]\nSource Folder=" + source + "\nResult Folder=" + other / "out/\n");
    TestWindow w(program.path());
    QCOMPARE(w.ui.EditSourceFolder->Text(), program.path() + "/");
    QCOMPARE(w.ui.EditResultFolder->Text(), program.path() + "/");
    QCOMPARE(w.ui.FileListBoxFiles->Names(), platform::StringList{"mine.htm"});
    QVERIFY(w.errors.shown.empty());
}

// Three windows use one settings file. The first writes it as it goes, the second reads it and
// stays open to write it twice more, and the third reads it between those two writes.
void SettingsTest::chosenFoldersAreWrittenAtTheEnd()
{
    TempFolder program, source, result;
    const std::string file = program / "verdalo.ini";
    {
        TestWindow w(program.path());
        // The answer has to be set before the click, because the click asks the picker for a
        // folder and goes on with what it returns.
        w.picker.SetNextAnswer(source.path());
        w->ButtonSourceFolderClick();
        w.picker.SetNextAnswer(result.path());
        w->ButtonResultFolderClick();
        w.ui.EditCharPerLine->setText("60");
        w.ui.CheckBoxReadable->setChecked(true);
        w->MLangRussianClick();
    }
    QCOMPARE(Setting(file, "Options", "Readable Text"), std::string("1"));
    QCOMPARE(Setting(file, "Options", "Article Only"), std::string("<missing>")); // never on
    QCOMPARE(Setting(file, "Options", "Write Into Target"), std::string("<missing>"));
    QCOMPARE(Setting(file, "Configuration", "Source Folder"), source.path() + "/");
    QCOMPARE(Setting(file, "Configuration", "Result Folder"), result.path() + "/");
    QCOMPARE(Setting(file, "Options", "Chars Per Line"), std::string("60"));
    QCOMPARE(Setting(file, "Options", "Language"), std::string("Russian"));

    // The next start keeps the width and the language but shows its own folder.
    TestWindow next(program.path());
    QCOMPARE(next.ui.EditSourceFolder->Text(), program.path() + "/");
    QCOMPARE(next.ui.EditResultFolder->Text(), program.path() + "/");
    QCOMPARE(next->CharsPerLine(), 60);
    QCOMPARE(next->LanguageName(), std::string("Russian"));
    QVERIFY(next.ui.CheckBoxReadable->isChecked());
    QVERIFY(next->Port().ReadableText());
    QVERIFY(!next.ui.CheckBoxArticle->isChecked());

    // The article box and the into-target box have their own keys, read
    // at the next start.
    next.ui.CheckBoxArticle->setChecked(true);
    next.ui.CheckBoxIntoTarget->setChecked(true);
    // Calling FormDestroy() by hand writes the settings while the window stays usable, so the same
    // window can change its boxes and write again below.
    next->FormDestroy();
    QCOMPARE(Setting(file, "Options", "Article Only"), std::string("1"));
    QCOMPARE(Setting(file, "Options", "Write Into Target"), std::string("1"));
    {
        // This window is made after the write above and closed before the next one, so it sees
        // both boxes as on.
        TestWindow third(program.path());
        QVERIFY(third.ui.CheckBoxArticle->isChecked());
        QVERIFY(third->Port().ArticleOnly());
        QVERIFY(third.ui.CheckBoxIntoTarget->isChecked());
    }

    // Turned off (with the readable-text box), the keys that are there say so.
    next.ui.CheckBoxReadable->setChecked(false);
    next.ui.CheckBoxIntoTarget->setChecked(false);
    next->FormDestroy();
    QCOMPARE(Setting(file, "Options", "Readable Text"), std::string("0"));
    // The article box was not touched itself. Turning off the readable-text box is enough to have
    // the article key written as 0.
    QCOMPARE(Setting(file, "Options", "Article Only"), std::string("0"));
    QCOMPARE(Setting(file, "Options", "Write Into Target"), std::string("0"));
}

// A folder may be named with line breaks; written as it is, its name would
// set keys of its own in the settings file.
void SettingsTest::folderNamedWithLineBreaksSetsNoKeys()
{
    TempFolder program;
    const std::string file = program / "verdalo.ini";
    program.MakeFolder("x\n[Options]\nChars Per Line=1\nLanguage=Evil\n[Configuration]");
    // Written raw, this name would end the Result Folder line after "x" and add an [Options]
    // section with Chars Per Line=1 and Language=Evil. The last part reopens [Configuration], so
    // that keys following it would still land in their own section.
    const std::string tricky = program / "x\n[Options]\nChars Per Line=1\nLanguage=Evil\n[Configuration]";
    {
        TestWindow w(program.path());
        w.picker.SetNextAnswer(tricky);
        w->ButtonResultFolderClick();
        // The window itself keeps the name unchanged, line breaks included; the difference is made
        // when the settings are written.
        QCOMPARE(w.ui.EditResultFolder->Text(), tricky + "/");
    }
    QCOMPARE(Setting(file, "Options", "Chars Per Line"), std::string("75"));
    QCOMPARE(Setting(file, "Options", "Language"), std::string("English"));
    // Such a folder is left out of the file altogether, neither shortened nor escaped, while the
    // source folder's key is still written.
    QCOMPARE(Setting(file, "Configuration", "Result Folder"), std::string("<missing>"));
    QCOMPARE(Setting(file, "Configuration", "Source Folder"), program.path() + "/");
}

void SettingsTest::exitItemAndCloseBoxEndTheSameWay_data()
{
    QTest::addColumn<bool>("exitItem");
    QTest::newRow("Exit item") << true;
    QTest::newRow("close box") << false;
}

void SettingsTest::exitItemAndCloseBoxEndTheSameWay()
{
    QFETCH(bool, exitItem);
    TempFolder program;
    const std::string file = program / "verdalo.ini";
    // The window is held by a pointer so that the test can choose the moment it is destroyed,
    // between the check that it is hidden and the reading of the file.
    auto w = std::make_unique<TestWindow>(program.path());
    (*w)->show();
    QVERIFY(QTest::qWaitForWindowExposed(w->form.get()));
    if (exitItem)
        w->ui.MExit->trigger();
    else
        (*w)->close();
    // Either way of ending hides the window at once, but the object lives on until the reset
    // below.
    QVERIFY(!(*w)->isVisible());
    w.reset();
    QCOMPARE(Setting(file, "Options", "Language"), std::string("English"));
    QCOMPARE(Setting(file, "Configuration", "Source Folder"), program.path() + "/");
}

// The settings path leads through "blocker", which is a plain file, so it can be neither read nor
// written, whatever rights the user has.
void SettingsTest::failingWriteAtTheEndIsShown()
{
    TempFolder program;
    program.Write("blocker", "a file where a folder should be");
    const std::string file = program / "blocker/verdalo.ini";
    // The recorder is declared outside the block because the form reports its failed write while
    // it is being destroyed and still needs the recorder then.
    ErrorRecorder errors;
    {
        // The form is set up by hand here to give it a settings path of the test's choosing. The
        // paths and the error display are set before FormCreate(), which reads the settings.
        TForm1 form;
        form.SetExecutablePath(program / "verdalo");
        form.SetSettingsPath(file);
        form.SetErrorDisplay(&errors);
        form.FormCreate();
        QCOMPARE(form.CharsPerLine(), 75); // unreadable: the defaults
    } // the window goes all the same
    // One message is expected for the form's whole life, start-up included, and it must name the
    // file.
    QCOMPARE(errors.shown.size(), std::size_t(1));
    QVERIFY2(errors.shown[0].find(file) != std::string::npos, errors.shown[0].c_str());
}

// The rows rely on the real disk in two ways: the temporary folder must be writable, and
// /no/such/bin must not exist. No executable is put in either place.
void SettingsTest::settingsFileLocation_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("want");

    // Beside the executable when its folder can be written.
    QTest::newRow("writable folder") << QDir::tempPath() + "/verdalo" << "/cfg" << "/home/u"
                                     << QDir::tempPath() + "/verdalo.ini";
    // Otherwise in the user's configuration folder (a folder that does not
    // exist stands for one that cannot be written: root may write anywhere).
    QTest::newRow("XDG_CONFIG_HOME") << "/no/such/bin/verdalo" << "/cfg" << "/home/u" << "/cfg/verdalo/verdalo.ini";
    // The slash at the end must not be doubled in the result.
    QTest::newRow("XDG_CONFIG_HOME ending in /") << "/no/such/bin/verdalo" << "/cfg/" << "/home/u"
                                                 << "/cfg/verdalo/verdalo.ini";
    // A relative configuration folder is passed over as if it were not set, so the path is built
    // from the home folder.
    QTest::newRow("relative XDG_CONFIG_HOME") << "/no/such/bin/verdalo" << "cfg" << "/home/u"
                                              << "/home/u/.config/verdalo/verdalo.ini";
    QTest::newRow("HOME only") << "/no/such/bin/verdalo" << "" << "/home/u" << "/home/u/.config/verdalo/verdalo.ini";
    // With no writable program folder, no configuration folder and no home folder, the answer is
    // an empty path.
    QTest::newRow("nowhere") << "/no/such/bin/verdalo" << "" << "" << "";
    // An empty executable path must not be taken for the current folder; the search goes on to the
    // configuration folder.
    QTest::newRow("executable unknown") << "" << "/cfg" << "" << "/cfg/verdalo/verdalo.ini";
}

// The configuration and home folders are handed over as arguments, so the rows need not change the
// environment of the test process.
void SettingsTest::settingsFileLocation()
{
    QFETCH(QString, executable);
    QFETCH(QString, configHome);
    QFETCH(QString, home);
    QFETCH(QString, want);
    QCOMPARE(QString::fromStdString(
                 SettingsPathFor(executable.toStdString(), configHome.toStdString(), home.toStdString())),
             want);
}

// Hands the command line to Qt Test, so its usual options work here, such as naming a single test
// to run. The result is 0 when no test failed.
int RunSettingsTest(int argc, char** argv)
{
    SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsTest.moc"
