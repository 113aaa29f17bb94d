// Batch runs: start, completion, stop, a press while a stopped worker is
// still finishing, closing during a run, and a run that a file error ends;
// the readable-text and article boxes as a run reads them; the way a run's
// reports reach the window.
#include "AppTestSupport.h"
#include "app/Controls.h"
#include "app/Search.h"
#include "app/Texts.h"
#include "engine/OutputLines.h"
#include "engine/Readable.h"
#include "platform/CodePage.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <map>

namespace {

// A source folder of three HTML pages, a picture and, when asked, a
// subfolder "news" with one more page; and a window pointed at it.
struct Site {
    explicit Site(bool withSubfolder = true)
    {
        root.Write("a.htm", "<p>one</p>");
        root.Write("b.htm", "<p>two</p>");
        root.Write("d.htm", "<p>four</p>");
        root.Write("pic.gif", "GIF89a");
        if (withSubfolder)
            root.Write("news/c.htm", "<p>three</p>");
    }
    std::string Root() const { return root.path() + "/"; }
    TempFolder program;
    TempFolder root;
};

void Choose(TestWindow& w, const std::string& folder)
{
    w.picker.SetNextAnswer(folder);
    w->ButtonSourceFolderClick();
}

std::string Caption(const TestWindow& w) { return texts::FromShown(w.ui.ButtonConvert->text()); }

// Drops `folder` on the window from a file manager.
void Drop(TestWindow& w, const std::string& folder)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
    const QPoint middle = w->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QDropEvent dropped(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &dropped);
}

// Every file below `folder`, by its path relative to `folder`, with its bytes.
std::map<QString, std::string> Tree(const std::string& folder)
{
    std::map<QString, std::string> tree;
    const QString root = QString::fromStdString(folder);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[path.mid(root.size())] = ReadBytes(path.toStdString());
    }
    return tree;
}

} // namespace

class BatchRunTest : public QObject {
    Q_OBJECT
private slots:
    void runWithSubfolders();
    void runWithoutSubfolders();
    void stopDuringRun();
    void folderChosenDuringRunStopsItFirst_data();
    void folderChosenDuringRunStopsItFirst();
    void pressWhileStoppedWorkerFinishes();
    void closingDuringRun_data();
    void closingDuringRun();
    void changesDuringRunCountFromTheNextRead_data();
    void changesDuringRunCountFromTheNextRead();
    void articleBoxNeedsTheReadableBox();
    void readableBoxConvertsAsTheTool_data();
    void readableBoxConvertsAsTheTool();
    void intoTargetBoxWritesAsTheTool();
    void fileErrorEndsTheRunVisibly();
    void skippedConversionIsShown();
    void summaryCountsTheSkips();
    void endOfRunIsAppliedAtOnce();
};

void BatchRunTest::runWithSubfolders()
{
    platform::ScopedCodePage gbk(platform::CodePage::Cp936); // the summary's bytes as Windows shows them
    Site site;
    TempFolder elsewhere;
    TestWindow w(site.program.path());
    Choose(w, site.root.path());
    w.picker.SetNextAnswer(elsewhere.path());
    w->ButtonResultFolderClick(); // has no effect on where a run writes
    QSignalSpy progress(w.ui.ProgressBar1, &QProgressBar::valueChanged);

    w->ButtonConvertClick();
    QVERIFY(w->Converting());
    QCOMPARE(Caption(w), texts::Local(texts::kStopCaption));
    QTRY_VERIFY(!w->WorkerAlive());

    for (const char* output : {"a.txt", "b.txt", "d.txt", "news/c.txt"})
        QVERIFY2(Exists(site.root / output), output);
    QVERIFY(!Exists(elsewhere / "a.txt"));
    // 0, 33, 66 after the three pages of the top folder, 0 after the one below.
    QList<int> positions;
    for (const QList<QVariant>& signal : progress)
        positions << signal.at(0).toInt();
    QCOMPARE(positions, (QList<int>{33, 66, 0}));
    // Four files and a folder above, one file below: files first.
    const QByteArray summary = "\x20\xD7\xAA\xBB\xBB\x20" "5" "\x20\xCE\xC4\xBC\xFE\x20" "1" "\x20\xC4\xBF\xC2\xBC";
    QCOMPARE(QByteArray::fromStdString(w->StatusText()).toHex(' '), summary.toHex(' '));
    QVERIFY(!w->Converting());
    QCOMPARE(Caption(w), std::string("\xD7\xAA\xBB\xBB"));
    QCOMPARE(w.ui.ProgressBar1->value(), 0);
    QCOMPARE(w.ui.EditSourceFolder->Text(), site.Root());
    QCOMPARE(w.ui.EditResultFolder->Text(), site.Root());
    QCOMPARE(w.ui.FileListBoxFiles->Names(), (platform::StringList{"a.htm", "b.htm", "d.htm"}));
    QVERIFY(w.errors.shown.empty());
}

void BatchRunTest::runWithoutSubfolders()
{
    Site site;
    TestWindow w(site.program.path());
    Choose(w, site.root.path());
    w.ui.CheckBoxSubfolders->setChecked(false);
    w->SetStatus("before");
    QSignalSpy progress(w.ui.ProgressBar1, &QProgressBar::valueChanged);

    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());

    for (const char* output : {"a.txt", "b.txt", "d.txt"})
        QVERIFY2(Exists(site.root / output), output);
    QVERIFY(!Exists(site.root / "news/c.txt"));
    QCOMPARE(w->StatusText(), std::string("before"));
    QCOMPARE(progress.count(), 0);
    QCOMPARE(w->Engine().FileCount.load(), 0);
    QCOMPARE(w->Engine().FolderCount.load(), 0);
    QVERIFY(!w->Converting());
    QCOMPARE(Caption(w), texts::Local(texts::kConvertCaption));
}

void BatchRunTest::stopDuringRun()
{
    Site site(false);
    TestStore files;
    files.HoldLoadOf("b.htm");
    TestWindow w(site.program.path(), files);
    Choose(w, site.root.path());
    w->ButtonConvertClick();
    QTRY_VERIFY(files.Entered());

    // The stop makes the window idle at once, inside the press.
    w->ButtonConvertClick();
    const std::string summary = texts::Summary(4, 0);
    QVERIFY(!w->Converting());
    QCOMPARE(Caption(w), texts::Local(texts::kConvertCaption));
    QCOMPARE(w.ui.ProgressBar1->value(), 0);
    QCOMPARE(w->StatusText(), summary);
    QCOMPARE(w.ui.EditSourceFolder->Text(), site.Root());
    QVERIFY(!w.ui.ButtonConvert->isEnabled()); // until the worker has ended
    QVERIFY(w->WorkerAlive());

    // The worker finishes the file under way, converts nothing more, and
    // what it then asks of the window is not carried out.
    files.Open();
    QTRY_VERIFY(!w->WorkerAlive());
    QVERIFY(w.ui.ButtonConvert->isEnabled());
    QVERIFY(Exists(site.root / "a.txt"));
    const std::string b = ReadBytes(site.root / "b.txt");
    QVERIFY(b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0);
    QVERIFY(!Exists(site.root / "d.txt"));
    QCOMPARE(files.Loads(), 2);
    QCOMPARE(w->StatusText(), summary);
    QCOMPARE(w.ui.ProgressBar1->value(), 0);
    QCOMPARE(w.ui.EditSourceFolder->Text(), site.Root());
}

void BatchRunTest::folderChosenDuringRunStopsItFirst_data()
{
    QTest::addColumn<bool>("dropped"); // or chosen with the Open button
    QTest::newRow("Open") << false;
    QTest::newRow("drop") << true;
}

// A source folder chosen during a run stops the run as the Stop button
// does (the file under way is finished, the summary shown), then becomes
// the source folder; the run never reads the new folder's list.
void BatchRunTest::folderChosenDuringRunStopsItFirst()
{
    QFETCH(bool, dropped);
    Site site(false);
    TempFolder other;
    other.Write("x.htm", "<p>x</p>");
    TestStore files;
    files.HoldLoadOf("b.htm");
    TestWindow w(site.program.path(), files);
    Choose(w, site.root.path());
    w->ButtonConvertClick();
    QTRY_VERIFY(files.Entered());

    if (dropped)
        Drop(w, other.path());
    else
        Choose(w, other.path());

    QVERIFY(!w->Converting());
    QCOMPARE(Caption(w), texts::Local(texts::kConvertCaption));
    QCOMPARE(w->StatusText(), texts::Summary(4, 0));
    QCOMPARE(w.ui.EditSourceFolder->Text(), other.path() + "/");
    QCOMPARE(w.ui.EditResultFolder->Text(), other.path() + "/");
    QCOMPARE(w.ui.FileListBoxFiles->Names(), platform::StringList{"x.htm"});
    files.Open();
    QTRY_VERIFY(!w->WorkerAlive());
    QVERIFY(Exists(site.root / "a.txt"));
    QVERIFY(Exists(site.root / "b.txt"));
    QVERIFY(!Exists(site.root / "d.txt"));
    QVERIFY(!Exists(other / "x.txt"));
    QCOMPARE(w->StatusText(), texts::Summary(4, 0));
    QCOMPARE(w.ui.EditSourceFolder->Text(), other.path() + "/");
    QVERIFY(w.errors.shown.empty());
}

void BatchRunTest::pressWhileStoppedWorkerFinishes()
{
    Site site(false);
    TestStore files;
    files.HoldLoadOf("b.htm");
    TestWindow w(site.program.path(), files);
    Choose(w, site.root.path());
    w->ButtonConvertClick();
    QTRY_VERIFY(files.Entered());
    w->ButtonConvertClick(); // stop
    const Search* stopped = w->CurrentSearch();

    // The press returns at once and starts no second worker: the new run
    // waits for the stopped one to end.
    w->ButtonConvertClick();
    QVERIFY(w->Converting());
    QCOMPARE(Caption(w), texts::Local(texts::kStopCaption));
    QCOMPARE(w->CurrentSearch(), stopped);
    QCOMPARE(files.Loads(), 2);

    files.Open();
    QTRY_VERIFY(!w->Converting() && !w->WorkerAlive());
    QCOMPARE(files.Loads(), 2 + 3); // the held run converted all three
    QVERIFY(Exists(site.root / "d.txt"));
    QCOMPARE(w->StatusText(), texts::Summary(4 + 2, 0)); // its scan met a.txt and b.txt too
    QVERIFY(w.ui.ButtonConvert->isEnabled());
}

void BatchRunTest::closingDuringRun_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("window closed") << false;
    QTest::newRow("window destroyed") << true;
}

void BatchRunTest::closingDuringRun()
{
    QFETCH(bool, destroy);
    Site site(false);
    TestStore files;
    files.HoldLoadOf("a.htm");
    auto w = std::make_unique<TestWindow>(site.program.path(), files);
    Choose(*w, site.root.path());
    // The worker is held inside a.htm until the stop that closing makes;
    // closing then waits for it to finish that file.
    files.OpenWhen([port = &(*w)->Port()] { return port->StopRequested(); });
    (*w)->ButtonConvertClick();
    QVERIFY(WaitWithoutEvents([&] { return files.Entered(); }));
    if (destroy) {
        w.reset();
    } else {
        (*w)->close();
        QVERIFY(!(*w)->WorkerAlive());
        QVERIFY(!(*w)->Converting());
        QCOMPARE(w->ui.EditSourceFolder->Text(), site.Root());
    }
    // The file under way was written whole, in its place; no other was.
    const std::string a = ReadBytes(site.root / "a.txt");
    QVERIFY(a.size() >= 2 && a.compare(a.size() - 2, 2, "\r\n") == 0);
    QVERIFY(!Exists(site.root / "b.txt"));
    QCOMPARE(files.Loads(), 1);
}

void BatchRunTest::changesDuringRunCountFromTheNextRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("line width") << "width";
    QTest::newRow("direction") << "direction";
    QTest::newRow("subfolder box") << "subfolders";
    QTest::newRow("readable-text box") << "readable";
    QTest::newRow("article box") << "article";
}

// The worker is held inside b.htm, the second of three pages, while the
// user changes a setting: a.htm was converted before it, b.htm and d.htm
// read it anew.
void BatchRunTest::changesDuringRunCountFromTheNextRead()
{
    QFETCH(QString, change);
    Site site(false);
    const std::string words = "<p>one two three four five six</p>";
    for (const char* name : {"a.htm", "b.htm", "d.htm"})
        site.root.Write(name, words);
    TestStore files;
    files.HoldLoadOf("b.htm");
    TestWindow w(site.program.path(), files);
    Choose(w, site.root.path());
    QSignalSpy progress(w.ui.ProgressBar1, &QProgressBar::valueChanged);
    w->ButtonConvertClick();
    QTRY_VERIFY(files.Entered());

    if (change == "width")
        w.ui.EditCharPerLine->setText("10");
    else if (change == "direction")
        w.ui.RadioTextToHtml->setChecked(true);
    else if (change == "readable")
        w.ui.CheckBoxReadable->setChecked(true);
    else if (change == "article")
        w.ui.CheckBoxArticle->setChecked(true);
    else
        w.ui.CheckBoxSubfolders->setChecked(false);
    files.Open();
    QTRY_VERIFY(!w->WorkerAlive());

    const std::string wide = "\r\n\r\none two three four five six\r\n";
    const std::string narrow = "\r\n\r\none tw\r\no three fo\r\nur five si\r\nx\r\n";
    QCOMPARE(ReadBytes(site.root / "a.txt"), wide);
    if (change == "width") {
        QCOMPARE(ReadBytes(site.root / "b.txt"), narrow);
        QCOMPARE(ReadBytes(site.root / "d.txt"), narrow);
    } else if (change == "direction") {
        for (const char* name : {"b.html", "d.html"})
            QVERIFY2(Exists(site.root / name), name);
        QVERIFY(!Exists(site.root / "b.txt"));
    } else if (change == "readable") {
        for (const char* name : {"b.txt", "d.txt"})
            QCOMPARE(ReadBytes(site.root / name), std::string("one two three four five six\r\n"));
    } else if (change == "article") {
        const std::string article =
            engine::JoinedOutput(engine::ReadableHtmlToText(words, 75, engine::PageScope::Article));
        for (const char* name : {"b.txt", "d.txt"})
            QCOMPARE(ReadBytes(site.root / name), article);
    } else {
        // No progress and no status after a.htm, and no summary at the end.
        QCOMPARE(ReadBytes(site.root / "d.txt"), wide);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(w->StatusText(), texts::Local(" 转换: ") + "a.htm");
    }
}

// The article box needs readable text: ticking it ticks the readable-text
// box, clearing that box clears it, and a run reads both as they are shown.
void BatchRunTest::articleBoxNeedsTheReadableBox()
{
    TempFolder program;
    TestWindow w(program.path());
    const struct {
        const char* step;
        QCheckBox* clicked;
        bool wantReadable;
        bool wantArticle;
    } steps[] = {
        {"tick the article box", w.ui.CheckBoxArticle, true, true},
        {"clear the article box", w.ui.CheckBoxArticle, true, false},
        {"tick the article box again", w.ui.CheckBoxArticle, true, true},
        {"clear the readable-text box", w.ui.CheckBoxReadable, false, false},
        {"tick the readable-text box", w.ui.CheckBoxReadable, true, false},
    };
    for (const auto& s : steps) {
        s.clicked->click();
        QVERIFY2(w.ui.CheckBoxReadable->isChecked() == s.wantReadable, s.step);
        QVERIFY2(w.ui.CheckBoxArticle->isChecked() == s.wantArticle, s.step);
        QVERIFY2(w->Port().ReadableText() == s.wantReadable, s.step);
        QVERIFY2(w->Port().ArticleOnly() == s.wantArticle, s.step);
    }
}

void BatchRunTest::readableBoxConvertsAsTheTool_data()
{
    QTest::addColumn<bool>("toHtml");
    QTest::addColumn<bool>("article");
    QTest::addColumn<bool>("markdown");
    QTest::newRow("HTML -> Text") << false << false << false;
    QTest::newRow("Text -> HTML") << true << false << false;
    QTest::newRow("HTML -> Text, article") << false << true << false;
    QTest::newRow("Text -> HTML, article") << true << true << false;
    QTest::newRow("HTML -> Text, Markdown") << false << false << true;
    QTest::newRow("Text -> HTML, Markdown") << true << false << true;
    QTest::newRow("HTML -> Text, article, Markdown") << false << true << true;
}

// The window with its readable-text box on and verdalo-batch --readable,
// with its article box on and verdalo-batch --article, or with the Markdown
// box of the direction on and verdalo-batch --markdown (unfilled, as the
// tool without --width), write the same files, byte for byte, over the
// same folder tree.
void BatchRunTest::readableBoxConvertsAsTheTool()
{
    QFETCH(bool, toHtml);
    QFETCH(bool, article);
    QFETCH(bool, markdown);
    TempFolder program, windowCopy, toolCopy;
    for (const TempFolder* site : {&windowCopy, &toolCopy}) {
        site->Write("page.htm", "<html><head><title>T&amp;C</title><style>p{}</style></head><body>"
                                "<nav><a href=/>Home</a> <a href=/menu>Menu</a></nav><article>"
                                "<p>Fish &amp; chips &mdash; &#8364;5</p><script>x()</script>"
                                "<ul><li>one</li><li>two</li></ul><pre>  a  b\n c</pre></article>"
                                "<footer>Share. Cookies.</footer></body></html>more");
        site->Write("news/ru.html", "<meta charset=\"windows-1251\"><p>\xcf\xf0\xe8\xe2\xe5\xf2, "
                                    "\xec\xe8\xf0 &lt;3 a rather long line of words to be filled</p>");
        site->Write("news/notes.txt", "if a<b and c>d & more\r\nsecond line\r\n");
    }
    TestWindow w(program.path());
    Choose(w, windowCopy.path());
    w.ui.EditCharPerLine->setText("20");
    if (article || !markdown)
        (article ? w.ui.CheckBoxArticle : w.ui.CheckBoxReadable)->setChecked(true);
    if (toHtml) {
        w.ui.RadioTextToHtml->setChecked(true);
        w.ui.FilterComboBox1->setCurrentIndex(1); // text files, the tool's mask for --to-html
    }
    if (markdown)
        (toHtml ? w.ui.CheckBoxMarkdownInput : w.ui.CheckBoxMarkdownOutput)->setChecked(true);
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QVERIFY(w.errors.shown.empty());

    QStringList arguments{article ? "--article" : "--readable", "--width", "20"};
    if (markdown)
        arguments = article ? QStringList{"--markdown", "--article"} : QStringList{"--markdown"};
    if (toHtml)
        arguments << "--to-html";
    QProcess tool;
    tool.start(VERDALO_BATCH, arguments << QString::fromStdString(toolCopy.path() + "/"));
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);

    const std::map<QString, std::string> fromWindow = Tree(windowCopy.path());
    QCOMPARE(fromWindow.size(), std::size_t(toHtml ? 3 + 1 : 3 + 2)); // the inputs and the outputs
    QVERIFY(fromWindow == Tree(toolCopy.path()));
}

// With the into-target box on, the run writes under the target folder what
// verdalo-batch --into writes, at the paths of the inputs below the source
// folder, leaves the source folder as it was, and the target folder text
// stays; with the box off the run writes beside the inputs as defined.
void BatchRunTest::intoTargetBoxWritesAsTheTool()
{
    Site site;
    TempFolder target, toolTarget;
    const std::map<QString, std::string> source = Tree(site.root.path());
    TestWindow w(site.program.path());
    QVERIFY(!w.ui.CheckBoxIntoTarget->isChecked());
    Choose(w, site.root.path());
    w.picker.SetNextAnswer(target.path());
    w->ButtonResultFolderClick();
    w.ui.CheckBoxIntoTarget->setChecked(true);
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QVERIFY(w.errors.shown.empty());
    QCOMPARE(w.ui.EditSourceFolder->Text(), site.Root());
    QCOMPARE(w.ui.EditResultFolder->Text(), target.path() + "/");
    QVERIFY(Tree(site.root.path()) == source);

    QProcess tool;
    tool.start(VERDALO_BATCH,
               {"--into", QString::fromStdString(toolTarget.path()), QString::fromStdString(site.Root())});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const std::map<QString, std::string> written = Tree(target.path());
    QCOMPARE(written.size(), std::size_t(4));
    QVERIFY(written.count("/news/c.txt"));
    QVERIFY(written == Tree(toolTarget.path()));

    // A target inside the source tree is refused, and nothing is written.
    w.picker.SetNextAnswer(site.root / "news");
    w->ButtonResultFolderClick();
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w->StatusText(), texts::Local(texts::kRunFailed) + "Cannot write into folder " + site.root.path() +
                                  "/news/: it lies inside the source folder " + site.Root());
    QVERIFY(Tree(site.root.path()) == source);

    w.ui.CheckBoxIntoTarget->setChecked(false);
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QVERIFY(Exists(site.root / "news/c.txt"));
    QCOMPARE(w.ui.EditResultFolder->Text(), site.Root());
}

void BatchRunTest::fileErrorEndsTheRunVisibly()
{
    Site site(false);
    TestWindow w(site.program.path());
    Choose(w, site.root.path());
    std::remove((site.root / "b.htm").c_str()); // vanishes after the list was read

    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());

    QVERIFY(!w->Converting());
    QCOMPARE(Caption(w), texts::Local(texts::kConvertCaption));
    QCOMPARE(w.ui.ProgressBar1->value(), 0);
    QCOMPARE(w->StatusText(), texts::Local(texts::kRunFailed) + "Cannot open file " + site.Root() +
                                  "/b.htm: No such file or directory");
    // The whole line, however narrow the status bar, as its tip.
    QCOMPARE(w.ui.StatusLabel->toolTip(), texts::Shown(w->StatusText()));
    QVERIFY(Exists(site.root / "a.txt"));
    QVERIFY(!Exists(site.root / "d.txt"));
    QVERIFY(w.errors.shown.empty());
    // The next press starts a new run.
    w->ButtonConvertClick();
    QVERIFY(w->Converting());
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w.ui.StatusLabel->toolTip(), QString()); // the summary needs none
}

void BatchRunTest::skippedConversionIsShown()
{
    // Listed under the text-file type, notes.txt would become its own output.
    Site site(false);
    site.root.Write("notes.txt", "keep me\r\n");
    TestWindow w(site.program.path());
    Choose(w, site.root.path());
    w.ui.FilterComboBox1->setCurrentIndex(1);
    w.ui.CheckBoxSubfolders->setChecked(false);
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w->StatusText(),
             engine::DescribeSkip({"notes.txt", site.Root() + "notes.txt", "notes.txt"}));
    QCOMPARE(ReadBytes(site.root / "notes.txt"), std::string("keep me\r\n"));
}

void BatchRunTest::summaryCountsTheSkips()
{
    // Listed under the text-file type, every note would become its own
    // output: nothing is written, and the summary says so.
    Site site(false);
    site.root.Write("one.txt", "1\r\n");
    site.root.Write("two.txt", "2\r\n");
    TestWindow w(site.program.path());
    Choose(w, site.root.path());
    w.ui.FilterComboBox1->setCurrentIndex(1);
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w->StatusText(), texts::Summary(6, 0) + "; 2 skipped");
    QCOMPARE(ReadBytes(site.root / "one.txt"), std::string("1\r\n"));

    // A run that skips nothing keeps the summary as it is.
    w.ui.FilterComboBox1->setCurrentIndex(0);
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w->StatusText(), texts::Summary(6, 0));
}

// What a run posts reaches the window in order, a few times a second; the
// end of the run comes at once, with everything posted before it.
void BatchRunTest::endOfRunIsAppliedAtOnce()
{
    struct Seen final : RunView {
        QStringList steps;
        void ShowFolders() override { steps << "folders"; }
        void ShowStatus(const std::string& text) override { steps << QString::fromStdString("status " + text); }
        void ShowProgress(std::int32_t position) override { steps << QStringLiteral("progress %1").arg(position); }
        void RunCompleted() override { steps << "completed"; }
        void RunFailed(const std::string& error) override { steps << QString::fromStdString("failed " + error); }
        void WorkerEnded() override { steps << "ended"; }
    } seen;
    PostedWrites posted(seen);
    posted.BeginRun();
    posted.Post(PostedWrites::Kind::Status, "a.htm");
    QTRY_COMPARE(seen.steps, QStringList{"status a.htm"});

    posted.Post(PostedWrites::Kind::Progress, {}, 33);
    posted.Post(PostedWrites::Kind::Status, "b.htm");
    posted.Post(PostedWrites::Kind::Folders);
    posted.Post(PostedWrites::Kind::Status, "c.htm");
    posted.Post(PostedWrites::Kind::Status, "d.htm");
    posted.Post(PostedWrites::Kind::Progress, {}, 66);
    posted.Post(PostedWrites::Kind::Completed);
    posted.Post(PostedWrites::Kind::Ended);
    QCoreApplication::processEvents(); // one pass of the event loop, however soon
    QCOMPARE(seen.steps, (QStringList{"status a.htm", "progress 33", "status b.htm", "folders", "progress 66",
                                      "status d.htm", "completed", "ended"}));
}

int RunBatchRunTest(int argc, char** argv)
{
    BatchRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BatchRunTest.moc"
