#pragma once
// The preview window: what a run would write for one file, shown before the
// run. The file is read once (a large one only from its first part) and
// converted in memory by engine::ConvertedLines with the settings the main
// window hands over, again whenever they change; nothing is written to disk.
// The output is shown in a fixed-width font, without wrapping, with a line
// at the width column.
#include "app/PluralForms.h"
#include "engine/Conversion.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;

// Files above this size are previewed from their first part.
inline constexpr std::int64_t kPreviewLimit = 4 * 1024 * 1024;

// The first part of a file, as far as a preview reads it.
struct FileStart {
    std::string bytes;
    std::int64_t size = 0; // the whole file's size
    bool whole = true;     // false: `bytes` is its first part only
};

// The file's bytes when it is at most `limit` bytes long; otherwise its
// first `limit` bytes, cut after their last line break when they hold one.
// Only regular files are read (a pipe put in a listed file's place would
// block). Throws platform::FileError ("Cannot open file <path>: <reason>").
FileStart ReadFileStart(const std::string& path, std::int64_t limit = kPreviewLimit);

// A read-only view of text lines in a fixed-width font, without wrapping,
// that draws only the lines in sight (so that a 4 MiB output is shown at
// once), with a vertical line after column MarkedColumn() (none when it is
// 0 or less). Tabs are shown up to the next multiple of 8 columns.
class OutputView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OutputView(QWidget* parent = nullptr);
    const QStringList& Lines() const { return lines_; }
    void SetLines(QStringList lines);
    int MarkedColumn() const { return column_; }
    void SetMarkedColumn(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollBars();
    qreal CharWidth() const;

    QStringList lines_;
    int columns_ = 0; // the longest line, in columns
    int column_ = 0;
};

// The preview window's own words, bytes of the active code page (see
// texts::Fill); the defined texts to begin with.
struct PreviewTexts {
    PreviewTexts();
    std::string previewTitle;     // before the file's name
    CountedText previewWidth;     // after the output's name; %1 the width
    std::string previewFirstPart; // for a large file; %1 MiB shown, %2 MiB in all
};

class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    // A window of its own, owned by `owner` (closed and freed with it).
    explicit PreviewWindow(QWidget* owner);

    // Reads the file `name` of `folder` (as a run names it) and shows its
    // conversion with `settings`. A file that cannot be read shows the
    // error instead.
    void ShowFile(const std::string& folder, const std::string& name, const engine::ConversionSettings& settings);
    // Converts the file read last again when `settings` differ from the
    // ones shown.
    void SetSettings(const engine::ConversionSettings& settings);
    // The words of the title and the note (the interface language changed).
    void SetTexts(const PreviewTexts& texts);

    // --- What the window shows, for reading ---
    const std::string& FileName() const { return name_; }
    // The settings the output is made with.
    const engine::ConversionSettings& Settings() const { return settings_; }
    // The output's bytes as a run writes them (each line followed by CR LF);
    // empty when the direction writes nothing or the file could not be read.
    const std::string& Output() const { return output_; }
    // The line above the text: the output's name, the width, a cut-off
    // file or a read error.
    QString Note() const;
    // The output's lines as shown: the output split at its line breaks.
    const OutputView& Text() const { return *text_; }

private:
    void Convert();
    void ShowTitleAndNote();

    std::string name_;
    std::string baseName_;
    std::optional<FileStart> start_; // none: the file could not be read
    std::string readError_;
    engine::ConversionSettings settings_;
    std::string output_;
    PreviewTexts texts_;

    QLabel* note_;
    OutputView* text_;
};
