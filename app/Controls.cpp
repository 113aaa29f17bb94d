/*
 * Keeps the program's byte strings beside the Qt widgets that show them decoded, so folders, names
 * and masks need not be recovered from displayed text. A new folder text ends in Changed and a new
 * filter in MaskChosen, while setting the current value again emits nothing. File names reach the
 * view through Show, which resets the model only for a new reading. The radio group stores no
 * index and looks at its buttons on each call.
 */
#include "Controls.h"

#include "Texts.h"
#include "platform/FileMask.h"

#include <QRadioButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kItemHeight = 13; // rows of the file list, in pixels

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    // Only A to Z are folded, 'A' (65) to 'a' (97); bytes above 127 must match exactly, whatever
    // the locale.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
    });
}

QList<QRadioButton*> Items(const QGroupBox& box)
{
    // Children come in the order they were added to the box, and that order defines the item
    // indexes; buttons nested deeper are not items.
    return box.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// ---------------------------------------------------------------------------

FolderEdit::FolderEdit(QWidget* parent) : QLineEdit(parent) {}

void FolderEdit::SetText(const std::string& text)
{
    if (text == text_)
        return;
    // Stored before the signal goes out, so a slot that calls Text() gets the new path.
    text_ = text;
    setText(texts::ShownName(text_));
    emit Changed();
}

// ---------------------------------------------------------------------------

FileNamesModel::FileNamesModel(QObject* parent)
    : QAbstractListModel(parent), names_(std::make_shared<const platform::StringList>())
{
}

void FileNamesModel::SetNames(FileNames names)
{
    beginResetModel();
    // names_ is never null: rowCount and data dereference it unchecked, so a null list becomes an
    // empty one.
    names_ = names ? std::move(names) : std::make_shared<const platform::StringList>();
    endResetModel();
}

int FileNamesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : static_cast<int>(names_->size());
}

QVariant FileNamesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(names_->size()))
        return {};
    if (role == Qt::DisplayRole)
        return texts::ShownName((*names_)[static_cast<std::size_t>(index.row())]);
    return {};
}

namespace {

// Rows of the file list's fixed height.
class FileNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

} // namespace

FileListBox::FileListBox(QWidget* parent) : QListView(parent), model_(this)
{
    setModel(&model_);
    // The view does not take ownership of a delegate; having the view as parent is what deletes
    // it.
    setItemDelegate(new FileNameDelegate(this));
    // Every row the same size: the view never measures all names, which
    // keeps a list of 100,000 names quick to show and to scroll.
    setUniformItemSizes(true);
}

void FileListBox::Show(const std::string& folder, const std::string& mask, const FileNames& names,
                       std::uint64_t version)
{
    folder_ = folder;
    mask_ = mask;
    // Resetting the model would drop the selection and current row, so a known version leaves it
    // alone. shown_ is needed because version_ starts at 0, which a first list may carry too.
    if (shown_ && version == version_)
        return;
    shown_ = true;
    version_ = version;
    model_.SetNames(names);
}

// ---------------------------------------------------------------------------

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &FilterComboBox::TakeEntry);
}

void FilterComboBox::SetFilter(const std::string& filter)
{
    // The count check lets a filter through while the box has no entries, even if it equals the
    // stored one.
    if (EqualIgnoringAsciiCase(filter, filter_) && count() > 0)
        return;
    filter_ = filter;

    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "Text|*.txt|All" gives the pieces "Text", "*.txt" and "All". A bar at the end adds an empty
    // last piece, as start may equal the size; an empty filter gives no pieces.
    while (start <= filter.size() && !filter.empty()) {
        const std::size_t bar = filter.find('|', start);
        pieces.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }

    {
        // Adding the first item to an empty box already changes its index, before that item's mask
        // is stored; blocked signals keep TakeEntry out until both lists are complete.
        const QSignalBlocker quiet(this);
        clear();
        masks_.clear();
        // Names stand at even positions, masks after them: the three pieces above give the masks
        // "*.txt" and, for the unpaired "All", "*.*".
        for (std::size_t i = 0; i < pieces.size(); i += 2) {
            addItem(texts::Shown(pieces[i]));
            masks_.push_back(i + 1 < pieces.size() ? pieces[i + 1] : std::string("*.*"));
        }
        if (!masks_.empty())
            setCurrentIndex(0);
    }
    // The blocked selection announced nothing, so the first entry's masks are emitted here, once
    // per rebuild.
    if (!masks_.empty())
        TakeEntry(0);
}

std::string FilterComboBox::Mask() const
{
    const int index = currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < masks_.size() ? masks_[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

void FilterComboBox::TakeEntry(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < masks_.size())
        emit MaskChosen(masks_[static_cast<std::size_t>(index)]);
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
    // An index out of range, such as -1, keeps the present selection; it does not clear it.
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

engine::Direction DirectionOfItem(int index)
{
    // The cases rely on the order of the buttons in the direction group: HTML to text first, text
    // to HTML second.
    switch (index) {
    case 0:
        return engine::Direction::HtmlToText;
    case 1:
        return engine::Direction::TextToHtml;
    default:
        return engine::Direction::None;
    }
}
