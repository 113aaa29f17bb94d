#include "PreviewWindow.h"

#include "Texts.h"
#include "engine/OutputLines.h"
#include "engine/Transforms.h"
#include "platform/FileError.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool SameSettings(const engine::ConversionSettings& a, const engine::ConversionSettings& b)
{
    return a.direction == b.direction && a.charsPerLine == b.charsPerLine && a.readable == b.readable &&
           a.ruleLine == b.ruleLine && a.caption == b.caption;
}

QString Mebibytes(std::int64_t bytes) { return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1); }

QString Local(std::string_view utf8) { return texts::Shown(texts::Local(utf8)); }

} // namespace

FileStart ReadFileStart(const std::string& path, std::int64_t limit)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
    if (!S_ISREG(st.st_mode))
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    FileStart start;
    start.size = st.st_size;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, limit));
    start.bytes.resize(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd.get(), start.bytes.data() + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
        if (n == 0)
            break; // the file has become shorter
        got += static_cast<std::size_t>(n);
    }
    start.bytes.resize(got);
    start.whole = st.st_size <= limit;
    if (!start.whole) {
        // A whole last line rather than a cut one (and no character cut in two).
        const std::size_t lastBreak = start.bytes.rfind('\n');
        if (lastBreak != std::string::npos)
            start.bytes.resize(lastBreak + 1);
    }
    return start;
}

// ---------------------------------------------------------------------------
// WidthMarkedText
// ---------------------------------------------------------------------------

WidthMarkedText::WidthMarkedText(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void WidthMarkedText::SetMarkedColumn(int column)
{
    if (column == column_)
        return;
    column_ = column;
    viewport()->update();
}

void WidthMarkedText::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (column_ <= 0)
        return;
    const qreal x = contentOffset().x() + document()->documentMargin() +
                    column_ * QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(220, 60, 60, 160), 1, Qt::DashLine));
    painter.drawLine(QPointF(x, 0), QPointF(x, viewport()->height()));
}

// ---------------------------------------------------------------------------
// PreviewWindow
// ---------------------------------------------------------------------------

PreviewWindow::PreviewWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), note_(new QLabel(this)), text_(new WidthMarkedText(this))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    note_->setObjectName(QStringLiteral("PreviewNote"));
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
    start_.reset();
    readError_.clear();
    try {
        start_ = ReadFileStart(engine::SourcePathOf(folder, name));
    } catch (const platform::FileError& error) {
        readError_ = error.what();
    }
    setWindowTitle(Local(texts::kPreviewTitle) + texts::ShownName(name));
    Convert();
}

void PreviewWindow::SetSettings(const engine::ConversionSettings& settings)
{
    if (SameSettings(settings, settings_))
        return;
    settings_ = settings;
    Convert();
}

void PreviewWindow::Convert()
{
    output_.clear();
    std::string shown;
    if (start_) {
        if (const auto output = engine::ConvertedLines(start_->bytes, baseName_, settings_)) {
            output_ = engine::JoinedOutput(output->Lines());
            // The lines as the file holds them, without the last line break.
            shown.reserve(output_.size());
            for (std::size_t i = 0; i + 2 < output_.size(); ++i)
                if (output_[i] != '\r' || output_[i + 1] != '\n')
                    shown += output_[i];
        }
    }
    const bool toText = settings_.direction == engine::Direction::HtmlToText;
    text_->SetMarkedColumn(toText && start_ ? settings_.charsPerLine : 0);
    text_->setPlainText(texts::Shown(shown));

    QString note;
    if (!start_) {
        note = texts::Shown(readError_);
    } else {
        const std::string_view extension = engine::OutputExtensionOf(settings_.direction);
        note = texts::ShownName(name_);
        if (!extension.empty())
            note += QStringLiteral(" \u2192 ") + texts::ShownName(baseName_ + std::string(extension));
        if (toText)
            note += Local(texts::kPreviewWidth).arg(settings_.charsPerLine);
        if (!start_->whole)
            note += Local(texts::kPreviewFirstPart).arg(Mebibytes(static_cast<std::int64_t>(start_->bytes.size())),
                                                        Mebibytes(start_->size));
    }
    note_->setText(note);
}

QString PreviewWindow::Note() const { return note_->text(); }
