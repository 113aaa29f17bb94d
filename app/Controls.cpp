#include "Controls.h"

#include "Texts.h"
#include "platform/FileMask.h"

#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int kItemHeight = 13; // rows of the file list, in pixels

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
    });
}

QList<QRadioButton*> Items(const QGroupBox& box)
{
    return box.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// ---------------------------------------------------------------------------

FolderEdit::FolderEdit(QWidget* parent) : QLineEdit(parent) {}

void FolderEdit::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    setText(texts::ShownName(text_));
    emit Changed();
}

// ---------------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

void FileListBox::SetFolder(const std::string& folder)
{
    folder_ = folder;
    Reread();
}

void FileListBox::SetMask(const std::string& mask)
{
    mask_ = mask;
    Reread();
}

void FileListBox::Reread()
{
    Show(folder_.empty() ? platform::StringList{} : platform::ListMatchingFiles(folder_, mask_));
}

void FileListBox::Empty() { Show({}); }

void FileListBox::Show(platform::StringList names)
{
    names_ = std::move(names);
    clear();
    for (const std::string& name : names_) {
        auto* item = new QListWidgetItem(texts::ShownName(name), this);
        item->setSizeHint(QSize(fontMetrics().horizontalAdvance(item->text()) + 6, kItemHeight));
    }
}

// ---------------------------------------------------------------------------

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &FilterComboBox::TakeEntry);
}

void FilterComboBox::SetFilter(const std::string& filter)
{
    if (EqualIgnoringAsciiCase(filter, filter_) && count() > 0)
        return;
    filter_ = filter;

    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        const std::size_t bar = filter.find('|', start);
        pieces.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }

    const QSignalBlocker quiet(this);
    clear();
    masks_.clear();
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        addItem(texts::Shown(pieces[i]));
        masks_.push_back(i + 1 < pieces.size() ? pieces[i + 1] : std::string("*.*"));
    }
    if (!masks_.empty()) {
        setCurrentIndex(0);
        TakeEntry(0);
    }
}

std::string FilterComboBox::Mask() const
{
    const int index = currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < masks_.size() ? masks_[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

void FilterComboBox::TakeEntry(int index)
{
    if (fileList_ && index >= 0 && static_cast<std::size_t>(index) < masks_.size())
        fileList_->SetMask(masks_[static_cast<std::size_t>(index)]);
}

// ---------------------------------------------------------------------------

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {}

int RadioGroup::ItemCount() const { return static_cast<int>(Items(*this).size()); }

int RadioGroup::ItemIndex() const
{
    const QList<QRadioButton*> items = Items(*this);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked())
            return i;
    }
    return -1;
}

void RadioGroup::SetItemIndex(int index)
{
    const QList<QRadioButton*> items = Items(*this);
    if (index >= 0 && index < items.size())
        items[index]->setChecked(true);
}

QString RadioGroup::Item(int index) const
{
    const QList<QRadioButton*> items = Items(*this);
    return index >= 0 && index < items.size() ? items[index]->text() : QString();
}

void RadioGroup::SetItem(int index, const QString& text)
{
    const QList<QRadioButton*> items = Items(*this);
    if (index >= 0 && index < items.size())
        items[index]->setText(text);
}
