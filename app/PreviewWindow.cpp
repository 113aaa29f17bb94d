/*
 * Reads the start of a file, converts it in memory and paints the result as unwrapped lines.
 * ShowFile() leaves either the bytes in start_ or the reason in readError_; Convert() then derives
 * the output, the view's lines, the column mark and the note from them. SetSettings() enters at
 * Convert(), working from the kept bytes, and SetTexts() renews only the title and the note. An
 * empty start_ is the sign, shared by these steps, that there is no file to show.
 */
#include "PreviewWindow.h"

#include "Texts.h"
#include "engine/OutputLines.h"
#include "engine/Transforms.h"
#include "platform/FdGuard.h"
#include "platform/FileError.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Decides whether SetSettings() converts again. A setting missing from this comparison could
// change without the preview following, so a field added to ConversionSettings that affects the
// output belongs here too.
bool SameSettings(const engine::ConversionSettings& a, const engine::ConversionSettings& b)
{
    return a.direction == b.direction && a.charsPerLine == b.charsPerLine && a.readable == b.readable &&
           a.article == b.article && a.markdown == b.markdown && a.ruleLine == b.ruleLine && a.caption == b.caption;
}

// One decimal, with a point whatever the locale: 1572864 bytes give "1.5".
std::string Mebibytes(std::int64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1).toStdString();
}

// The lines of `output` as an editor shows the file: split at CR LF, LF and
// CR (lines of the plain conversion hold line breaks of their own).
QStringList ShownLines(std::string_view output)
{
    QStringList lines;
    std::size_t begin = 0;
    while (begin < output.size()) {
        std::size_t end = output.find_first_of("\r\n", begin);
        if (end == std::string_view::npos)
            end = output.size();
        lines << texts::Shown(output.substr(begin, end - begin));
        // Steps over the break, two bytes for CR LF and one otherwise: "a\r\n\r\nb" gives "a", an
        // empty line and "b", while a break at the very end adds no empty line. Without a further
        // break, end equals the size, which compare() still accepts, and begin moves past it to
        // end the loop.
        begin = end + (output.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace

FileStart ReadFileStart(const std::string& path, std::int64_t limit)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer.
    const platform::FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
    // The type and size are taken from the open descriptor rather than the path, so they belong to
    // the very file that is read even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
    // The failed type test sets no errno, so the reason is supplied here: EISDIR for a folder,
    // EINVAL for pipes, devices and the like.
    if (!S_ISREG(st.st_mode))
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    FileStart start;
    start.size = st.st_size;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, limit));
    start.bytes.resize(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        // One read may deliver less than asked for, so each pass continues at got until wanted is
        // reached or the file ends.
        const ssize_t n = ::read(fd.get(), start.bytes.data() + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
        if (n == 0)
            break; // the file has become shorter
        got += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes that resize() put in and no read has filled, which remain when the file
    // became shorter.
    start.bytes.resize(got);
    start.whole = st.st_size <= limit;
    if (!start.whole) {
        // A whole last line rather than a cut one (and no character cut in two).
        const std::size_t lastBreak = start.bytes.rfind('\n');
        // With a limit of 10, a start of "abc\ndefghi" has its last break at 3 and keeps the 4
        // bytes "abc\n". Without a break, all the bytes read are kept.
        if (lastBreak != std::string::npos)
            start.bytes.resize(lastBreak + 1);
    }
    return start;
}

// ---------------------------------------------------------------------------
// OutputView
// ---------------------------------------------------------------------------

OutputView::OutputView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent() draws only the text and the mark; it relies on this fill to erase what was
    // there before.
    viewport()->setAutoFillBackground(true);
}

qreal OutputView::CharWidth() const { return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')); }

void OutputView::SetLines(QStringList lines)
{
    columns_ = 0;
    for (QString& line : lines) {
        if (line.contains(QLatin1Char('\t'))) {
            QString expanded;
            for (const QChar c : line) {
                // Fills up to the next multiple of 8: after "ab" a tab becomes 6 spaces, after 8
                // characters it becomes 8.
                if (c == QLatin1Char('\t'))
                    expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
                else
                    expanded += c;
            }
            line = expanded;
        }
        // East Asian letters take two columns of a fixed-width font.
        int columns = 0;
        for (const QChar c : line)
            columns += c.unicode() >= 0x2E80 && !c.isLowSurrogate() ? 2 : 1;
        columns_ = std::max(columns_, columns);
    }
    lines_ = std::move(lines);
    // Needs the new lines_ and columns_, so it comes after both are set.
    UpdateScrollBars();
    // Asked for explicitly, since new lines of the same extent leave the scroll bars unchanged and
    // would cause no repaint.
    viewport()->update();
}

void OutputView::SetMarkedColumn(int column)
{
    if (column == column_)
        return;
    column_ = column;
    viewport()->update();
}

void OutputView::UpdateScrollBars()
{
    const int lineHeight = fontMetrics().lineSpacing();
    // At least 1, so that a viewport lower than one line still gives a usable page step.
    const int linesInSight = std::max(1, viewport()->height() / lineHeight);
    // The vertical value is the index of the top line: 100 lines with 30 in sight give 0 to 70, so
    // the last page is a full one. The horizontal value counts pixels instead.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(lines_.size()) - linesInSight));
    verticalScrollBar()->setPageStep(linesInSight);
    // Whichever reaches further, the longest line or the mark, sets the width. The two spare
    // columns make room for the left margin in paintEvent().
    const int width = static_cast<int>((std::max(columns_, column_) + 2) * CharWidth());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(CharWidth()));
}

void OutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Keys scroll, as the view has no cursor: Home and End go to the first and last lines, not to the
// ends of a line. triggerAction() keeps the value within the bar's range, so a key at the edge
// changes nothing.
void OutputView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void OutputView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.lineSpacing();
    const qreal left = 4 - horizontalScrollBar()->value();
    const int first = verticalScrollBar()->value();
    const int count = static_cast<int>(lines_.size());
    painter.setPen(palette().color(QPalette::Text));
    // Starts at the top line and stops below the viewport, so the cost depends on the height and
    // not on the number of lines. drawText() takes the baseline, hence the ascent added to y.
    for (int row = first, y = 0; row < count && y < viewport()->height(); ++row, y += lineHeight)
        painter.drawText(QPointF(left, y + metrics.ascent()), lines_[row]);
    if (column_ > 0) {
        // The right edge of the marked column: for column 80 and characters 8 pixels wide, x is 4
        // + 640 = 644 when not scrolled sideways.
        const qreal x = left + column_ * CharWidth();
        painter.setPen(QPen(QColor(220, 60, 60, 160), 1, Qt::DashLine));
        painter.drawLine(QPointF(x, 0), QPointF(x, viewport()->height()));
    }
}

// ---------------------------------------------------------------------------
// PreviewWindow
// ---------------------------------------------------------------------------

PreviewTexts::PreviewTexts()
    : previewTitle(texts::Local(texts::kPreviewTitle)),
      previewWidth(CountedText(texts::Local(texts::kPreviewWidth))),
      previewFirstPart(texts::Local(texts::kPreviewFirstPart))
{
}

PreviewWindow::PreviewWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), note_(new QLabel(this)), text_(new OutputView(this))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    note_->setObjectName(QStringLiteral("PreviewNote"));
    // The note holds file names and error texts; as plain text, a name containing "<b>" is shown
    // literally rather than taken as markup.
    note_->setTextFormat(Qt::PlainText);
    text_->setObjectName(QStringLiteral("PreviewText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(note_);
    layout->addWidget(text_, 1);
    // About 100 columns and 30 lines of the fixed font.
    const QFontMetrics metrics(text_->font());
    resize(metrics.horizontalAdvance(QLatin1Char('0')) * 100 + 40, metrics.lineSpacing() * 30 + 40);
}

void PreviewWindow::ShowFile(const std::string& folder, const std::string& name,
                             const engine::ConversionSettings& settings)
{
    name_ = name;
    baseName_ = engine::BaseNameOf(name);
    settings_ = settings;
    // Cleared before the read, so that a throw leaves start_ empty instead of holding the previous
    // file's bytes under the new name.
    start_.reset();
    readError_.clear();
    try {
        start_ = ReadFileStart(engine::SourcePathOf(folder, name));
    } catch (const platform::FileError& error) {
        readError_ = error.what();
    }
    Convert();
}

void PreviewWindow::SetSettings(const engine::ConversionSettings& settings)
{
    // A signal from a control need not mean different settings; returning here saves converting up
    // to 4 MiB for the same result.
    if (SameSettings(settings, settings_))
        return;
    settings_ = settings;
    Convert();
}

void PreviewWindow::Convert()
{
    // Stays empty when there is no file or the direction writes nothing.
    output_.clear();
    if (start_) {
        try {
            if (const auto output = engine::ConvertedLines(start_->bytes, baseName_, settings_))
                output_ = engine::JoinedOutput(output->Lines());
        } catch (const platform::FileError& error) {
            output_ = error.what(); // readable text whose library cannot be loaded
        }
    }
    // Runs on every path, so the previous file's lines vanish after a failed read too.
    text_->SetLines(ShownLines(output_));
    const bool toText = settings_.direction == engine::Direction::HtmlToText;
    // The width is marked only for plain text made from HTML, the same case in which the note
    // names it; 0 hides the mark.
    text_->SetMarkedColumn(toText && start_ && !settings_.markdown ? settings_.charsPerLine : 0);
    ShowTitleAndNote();
}

void PreviewWindow::SetTexts(const PreviewTexts& texts)
{
    texts_ = texts;
    // Before the first ShowFile() there is no name to put in a title; the stored words are used
    // once it comes.
    if (!name_.empty())
        ShowTitleAndNote();
}

void PreviewWindow::ShowTitleAndNote()
{
    setWindowTitle(texts::Shown(texts_.previewTitle) + texts::ShownName(name_));
    const bool toText = settings_.direction == engine::Direction::HtmlToText;
    QString note;
    if (!start_) {
        note = texts::Shown(readError_);
    } else {
        // Depends on both direction and Markdown, so the output's name in the note follows the
        // settings. An empty extension leaves just the source name.
        const std::string_view extension = engine::OutputExtensionOf(settings_.direction, settings_.markdown);
        note = texts::ShownName(name_);
        if (!extension.empty())
            note += QStringLiteral(" \u2192 ") + texts::ShownName(baseName_ + std::string(extension));
        if (toText && !settings_.markdown) {
            const std::int32_t width = settings_.charsPerLine;
            // The width is used twice: For() chooses the wording that suits the number, then
            // Fill() puts the number in.
            note += texts::Shown(texts::Fill(texts_.previewWidth.For(width), {std::to_string(width)}));
        }
        // The first figure is the size kept after the cut at the last line break, the second the
        // size of the whole file: for 10 MiB with a break near the limit, "4.0" and "10.0".
        if (!start_->whole)
            note += texts::Shown(texts::Fill(
                texts_.previewFirstPart,
                {Mebibytes(static_cast<std::int64_t>(start_->bytes.size())), Mebibytes(start_->size)}));
    }
    note_->setText(note);
}

QString PreviewWindow::Note() const { return note_->text(); }
