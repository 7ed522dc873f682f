#include "output/ReleaseNoteHtml.h"

#include "output/UpdateCheck.h"

#include <gumbo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace korva {

namespace {

// The parser has no limits of its own: some pages of well under a megabyte (thousands of open
// elements, of open formatting elements, of nesting levels) cost it minutes or gigabytes.
constexpr size_t kParseMemory = size_t(256) << 20;
constexpr size_t kBlockSize = size_t(256) << 10;
// The longest run of text without a break opportunity: the layout of one unbroken run takes
// time with the square of its length, so longer runs get an invisible break.
constexpr int kMaxRun = 1000;
// The longest link address shown.
constexpr qsizetype kMaxAddress = 2048;

// Everything the parser allocates, carved from large blocks that are freed together: the tree is
// never freed node by node (the parser's own freeing recurses once per level and overflows the
// stack on deep pages). Past the memory budget, or once the reader stops waiting, the parse is
// abandoned by a jump back to where it began.
class ParseMemory {
public:
    explicit ParseMemory(const std::atomic<bool>& stop)
        : stop_(stop)
    {
    }
    ParseMemory(const ParseMemory&) = delete;
    ParseMemory& operator=(const ParseMemory&) = delete;
    ~ParseMemory()
    {
        while (blocks_ != nullptr) {
            Block* next = blocks_->next;
            std::free(blocks_);
            blocks_ = next;
        }
    }

    static void* Allocate(void* self, size_t size) { return static_cast<ParseMemory*>(self)->Take(size); }
    static void Release(void*, void*) { }

    std::jmp_buf escape;

private:
    struct alignas(16) Block {
        Block* next;
    };

    void* Take(size_t size)
    {
        if (stop_.load(std::memory_order_relaxed) || size > kParseMemory)
            std::longjmp(escape, 1);
        size = (size + 15) & ~size_t(15);
        if (size > kBlockSize / 4)
            return NewBlock(size);
        if (size > size_t(end_ - cursor_)) {
            cursor_ = NewBlock(kBlockSize);
            end_ = cursor_ + kBlockSize;
        }
        char* p = cursor_;
        cursor_ += size;
        return p;
    }

    char* NewBlock(size_t size)
    {
        if (size > kParseMemory - used_)
            std::longjmp(escape, 1);
        void* raw = std::malloc(sizeof(Block) + size);
        if (raw == nullptr)
            std::longjmp(escape, 1);
        blocks_ = new (raw) Block {blocks_};
        used_ += size;
        return static_cast<char*>(raw) + sizeof(Block);
    }

    const std::atomic<bool>& stop_;
    Block* blocks_ = nullptr;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    size_t used_ = 0;
};

// Kept apart from anything that would need destroying: an abandoned parse jumps back here.
GumboOutput* Parse(ParseMemory& memory, const QByteArray& page)
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseMemory::Allocate;
    options.deallocator = &ParseMemory::Release;
    options.userdata = &memory;
    options.max_errors = 0;
    if (setjmp(memory.escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, page.constData(), size_t(page.size()));
}

enum class Kind {
    Skip, // left out with its content
    Content, // gives only its content
    Block, // a block of no kind of its own
    Paragraph,
    Heading,
    Emphasis,
    List,
    Item,
    Pre,
    Table,
    Section, // a table's head, body or foot
    Row,
    Cell,
    Caption,
    Break,
    Rule,
    Link,
};

Kind KindOf(const GumboNode* node)
{
    const GumboElement& element = node->v.element;
    if (node->type == GUMBO_NODE_TEMPLATE)
        return Kind::Skip;
    switch (element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
        return Kind::Skip;
    default:
        break;
    }
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return Kind::Content;
    switch (element.tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_COLGROUP:
        return Kind::Skip;
    case GUMBO_TAG_P:
        return Kind::Paragraph;
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
        return Kind::Heading;
    case GUMBO_TAG_B:
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_STRONG:
        return Kind::Emphasis;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
        return Kind::List;
    case GUMBO_TAG_LI:
        return Kind::Item;
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
        return Kind::Pre;
    case GUMBO_TAG_TABLE:
        return Kind::Table;
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
        return Kind::Section;
    case GUMBO_TAG_TR:
        return Kind::Row;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        return Kind::Cell;
    case GUMBO_TAG_CAPTION:
        return Kind::Caption;
    case GUMBO_TAG_BR:
        return Kind::Break;
    case GUMBO_TAG_HR:
        return Kind::Rule;
    case GUMBO_TAG_A:
        return Kind::Link;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
        return Kind::Block;
    default:
        return Kind::Content;
    }
}

bool IsHtml(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag
        && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

const GumboVector& Children(const GumboNode* node)
{
    static const GumboVector none {};
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return node->v.element.children;
    default:
        return none;
    }
}

const GumboNode* Child(const GumboVector& children, unsigned int i)
{
    return static_cast<const GumboNode*>(children.data[i]);
}

// A table's rows as the rebuild keeps them (its rows, those of its head, body and foot, and its
// caption as a row of one cell) and the most cells of a row.
void TableGrid(const GumboNode* table, qint64& rows, qint64& columns)
{
    rows = 0;
    columns = 0;
    auto row = [&](const GumboNode* tr) {
        ++rows;
        const GumboVector& cells = Children(tr);
        qint64 n = 0;
        for (unsigned int i = 0; i < cells.length; ++i)
            n += IsHtml(Child(cells, i), GUMBO_TAG_TD) || IsHtml(Child(cells, i), GUMBO_TAG_TH) ? 1 : 0;
        columns = std::max(columns, n);
    };
    const GumboVector& children = Children(table);
    for (unsigned int i = 0; i < children.length; ++i) {
        const GumboNode* child = Child(children, i);
        if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
            continue;
        if (KindOf(child) == Kind::Row) {
            row(child);
        } else if (KindOf(child) == Kind::Caption) {
            ++rows;
            columns = std::max<qint64>(columns, 1);
        } else if (KindOf(child) == Kind::Section) {
            const GumboVector& sectionRows = Children(child);
            for (unsigned int j = 0; j < sectionRows.length; ++j)
                if (IsHtml(Child(sectionRows, j), GUMBO_TAG_TR))
                    row(Child(sectionRows, j));
        }
    }
}

// What an element's content may be: anything, only list content, or the parts of a table.
enum class Place { Flow, List, Table, Section, Row };

// Rebuilds the page from the parser's tree, walking it without recursion: the tree may be as
// deep as the page is long.
class Rebuild {
public:
    Rebuild(const QUrl& base, const std::atomic<bool>& stop)
        : base_(base)
        , stop_(stop)
    {
    }

    // False when told to stop.
    bool Run(const GumboNode* document)
    {
        frames_.emplace_back(document);
        size_t steps = 0;
        while (!frames_.empty()) {
            if ((++steps & 0xFFF) == 0 && stop_.load(std::memory_order_relaxed))
                return false;
            Frame& top = frames_.back();
            const GumboVector& children = Children(top.node);
            if (top.next < children.length) {
                const Place place = top.place;
                Enter(Child(children, top.next++), place);
            } else {
                Leave(top);
                frames_.pop_back();
            }
        }
        return true;
    }

    QString html;

private:
    enum class After { Nothing, LineBreak, Space };

    struct Frame {
        explicit Frame(const GumboNode* element)
            : node(element)
        {
        }
        const GumboNode* node;
        unsigned int next = 0;
        Place place = Place::Flow;
        // Written on leaving, and how many elements it closes.
        QString close;
        int closes = 0;
        bool block = false;
        bool table = false;
        bool pre = false;
        bool link = false;
        After after = After::Nothing;
        int items = 0;
    };

    void Enter(const GumboNode* node, Place place)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            if (place == Place::Flow || place == Place::List)
                Text(QString::fromUtf8(node->v.text.text));
            return;
        case GUMBO_NODE_ELEMENT:
            break;
        default:
            return;
        }
        const Kind kind = KindOf(node);
        // Inside a kept table only its parts are taken; the parser leaves nothing else there
        // but white space, scripts and forms.
        switch (place) {
        case Place::Table:
            if (kind == Kind::Row)
                Open(node, QStringLiteral("<tr>"), QStringLiteral("</tr>"), 1, Place::Row, true);
            else if (kind == Kind::Section)
                Pass(node, Place::Section);
            else if (kind == Kind::Caption)
                Open(node, QStringLiteral("<tr><td>"), QStringLiteral("</td></tr>"), 2, Place::Flow, true);
            return;
        case Place::Section:
            if (kind == Kind::Row)
                Open(node, QStringLiteral("<tr>"), QStringLiteral("</tr>"), 1, Place::Row, true);
            return;
        case Place::Row:
            if (kind == Kind::Cell) {
                const QLatin1String name(gumbo_normalized_tagname(node->v.element.tag));
                Open(node, u'<' + name + u'>', QLatin1String("</") + name + u'>', 1, Place::Flow, true);
            }
            return;
        case Place::Flow:
        case Place::List:
            break;
        }
        switch (kind) {
        case Kind::Skip:
            return;
        case Kind::Content:
        case Kind::Section:
            Pass(node, Place::Flow);
            return;
        case Kind::Break:
            LineBreak();
            return;
        case Kind::Rule:
            if (!lineStart_)
                LineBreak();
            return;
        case Kind::Emphasis:
            Element(node, false);
            return;
        case Kind::Paragraph:
        case Kind::Heading:
        case Kind::Block:
        case Kind::Pre:
        case Kind::List:
            Element(node, true);
            return;
        case Kind::Item:
            if (place == Place::List && frames_.back().items < kMaxListItems && CanOpen(1)) {
                ++frames_.back().items;
                Element(node, true);
            } else {
                Unkept(node, After::LineBreak);
            }
            return;
        case Kind::Table:
            OpenTable(node);
            return;
        case Kind::Row:
        case Kind::Caption:
            Unkept(node, After::LineBreak);
            return;
        case Kind::Cell:
            Unkept(node, After::Space);
            return;
        case Kind::Link:
            OpenLink(node);
            return;
        }
    }

    // What an element costs the layout: every table around it lays its content out about twice
    // over, once to measure its columns and once to fill them.
    int Weight() const { return 1 << tables_; }

    bool CanOpen(int n) const { return depth_ + n <= kMaxPageNesting && elements_ + n * Weight() <= kMaxNoteElements; }

    // An element kept under its own name (or as a plain block), when nesting and count allow.
    void Element(const GumboNode* node, bool block)
    {
        if (!CanOpen(1)) {
            Unkept(node, block ? After::LineBreak : After::Nothing);
            return;
        }
        const Kind kind = KindOf(node);
        const QLatin1String name(kind == Kind::Block ? "div"
                : kind == Kind::Pre                  ? "pre"
                                                     : gumbo_normalized_tagname(node->v.element.tag));
        elements_ += Weight();
        Open(node, u'<' + name + u'>', QLatin1String("</") + name + u'>', 1,
            kind == Kind::List ? Place::List : Place::Flow, block);
        frames_.back().pre = kind == Kind::Pre;
        pre_ += kind == Kind::Pre ? 1 : 0;
    }

    // Writes the start tag and takes the element's frame; closes is how many elements it opens.
    void Open(const GumboNode* node, const QString& start, const QString& end, int closes, Place place, bool block)
    {
        Frame frame(node);
        frame.place = place;
        frame.closes = closes;
        frame.block = block;
        html += start;
        frame.close = end;
        depth_ += closes;
        if (block) {
            lineStart_ = true;
            run_ = 0;
        }
        frames_.push_back(frame);
    }

    // An element that gives only its content, in its parent's place.
    void Pass(const GumboNode* node, Place place)
    {
        Frame frame(node);
        frame.place = place;
        frames_.push_back(frame);
    }

    // An element not kept: its content, then a line break or a space where it ended.
    void Unkept(const GumboNode* node, After after)
    {
        if (after == After::LineBreak && !lineStart_)
            LineBreak();
        Frame frame(node);
        frame.after = after;
        frames_.push_back(frame);
    }

    void OpenTable(const GumboNode* node)
    {
        qint64 rows = 0;
        qint64 columns = 0;
        if (tables_ < kMaxTableNesting && depth_ + 3 <= kMaxPageNesting)
            TableGrid(node, rows, columns);
        // The layout makes every row as long as the longest, so the whole grid is counted, at the
        // weight of the table's own content.
        const qint64 cost = (1 + rows + rows * columns) * Weight() * 2;
        if (rows == 0 || columns == 0 || elements_ + cost > kMaxNoteElements) {
            Unkept(node, After::LineBreak);
            return;
        }
        elements_ += int(cost);
        ++tables_;
        const GumboAttribute* border = gumbo_get_attribute(&node->v.element.attributes, "border");
        const bool ruled = border != nullptr && QByteArray(border->value).trimmed() != "0";
        Open(node,
            ruled ? QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">")
                  : QStringLiteral("<table>"),
            QStringLiteral("</table>"), 1, Place::Table, true);
        frames_.back().table = true;
    }

    void OpenLink(const GumboNode* node)
    {
        const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href");
        const QByteArray address = href != nullptr ? QByteArray(href->value).trimmed() : QByteArray();
        if (address.isEmpty() || address.startsWith('#')) {
            Pass(node, Place::Flow);
            return;
        }
        if (CanOpen(1)) {
            elements_ += Weight();
            Open(node, QStringLiteral("<u>"), QStringLiteral("</u>"), 1, Place::Flow, false);
        } else {
            Pass(node, Place::Flow);
        }
        frames_.back().link = true;
        linkTexts_.emplace_back();
    }

    void Leave(const Frame& frame)
    {
        if (frame.closes > 0) {
            html += frame.close;
            depth_ -= frame.closes;
            if (frame.block) {
                lineStart_ = true;
                run_ = 0;
            }
        }
        tables_ -= frame.table ? 1 : 0;
        pre_ -= frame.pre ? 1 : 0;
        if (frame.link)
            CloseLink(frame.node);
        if (frame.after == After::LineBreak && !lineStart_)
            LineBreak();
        else if (frame.after == After::Space)
            Text(QStringLiteral(" "));
    }

    // The address follows the link's text unless it is that text.
    void CloseLink(const GumboNode* node)
    {
        const QString text = linkTexts_.back().simplified();
        linkTexts_.pop_back();
        if (text_ >= kMaxPageBytes)
            return;
        const QString written
            = QString::fromUtf8(gumbo_get_attribute(&node->v.element.attributes, "href")->value).trimmed();
        if (written.size() > kMaxAddress)
            return;
        QUrl url(written);
        if (url.isValid() && url.isRelative() && base_.isValid())
            url = base_.resolved(url);
        const QString address = url.isValid() ? url.toDisplayString() : written;
        if (text == address || text == written || (url.scheme() == u"mailto" && text == url.path()))
            return;
        Text(QStringLiteral(" (") + address + u')');
    }

    void LineBreak()
    {
        if (elements_ + Weight() <= kMaxNoteElements) {
            elements_ += Weight();
            html += QLatin1String("<br>");
        } else {
            html += u' ';
        }
        lineStart_ = true;
        run_ = 0;
    }

    void Text(const QString& text)
    {
        if (!linkTexts_.empty() && linkTexts_.back().size() <= kMaxAddress)
            linkTexts_.back() += text.left(kMaxAddress + 1);
        for (const QChar c : text) {
            if (text_ >= kMaxPageBytes)
                return;
            text_ += Weight();
            const char16_t u = c.unicode();
            if (u == u' ' || u == u'\t') {
                html += c;
                run_ = 0;
            } else if (u == u'\n') {
                // A line of preformatted text is a block of the layout's own.
                if (pre_ > 0 && elements_ + Weight() <= kMaxNoteElements) {
                    elements_ += Weight();
                    html += c;
                } else {
                    html += u' ';
                }
                run_ = 0;
            } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
                // Other control characters and the line and paragraph separators would make
                // blocks and lines the count does not see.
                html += u' ';
                run_ = 0;
            } else {
                if (run_ >= kMaxRun && !c.isLowSurrogate()) {
                    html += QChar(0x200B);
                    run_ = 0;
                }
                ++run_;
                lineStart_ = false;
                if (u == u'&')
                    html += QLatin1String("&amp;");
                else if (u == u'<')
                    html += QLatin1String("&lt;");
                else if (u == u'>')
                    html += QLatin1String("&gt;");
                else if ((u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFC || u == 0xFFFE || u == 0xFFFF)
                    html += QChar(QChar::ReplacementCharacter); // the layout's own marks for frames and objects
                else
                    html += c;
            }
        }
    }

    const QUrl base_;
    const std::atomic<bool>& stop_;
    std::vector<Frame> frames_;
    std::vector<QString> linkTexts_;
    int depth_ = 0;
    int tables_ = 0;
    int pre_ = 0;
    int elements_ = 0;
    qsizetype text_ = 0;
    int run_ = 0;
    bool lineStart_ = true;
};

// One reading of a page, shared with the thread that does it: a reader that stops waiting leaves
// the thread to notice and end on its own.
struct Reading {
    QByteArray page;
    QUrl base;
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<QString> html;
};

void Read(const std::shared_ptr<Reading>& reading)
{
    std::optional<QString> html;
    {
        ParseMemory memory(reading->stop);
        if (const GumboOutput* output = Parse(memory, reading->page)) {
            Rebuild rebuild(reading->base, reading->stop);
            if (rebuild.Run(output->document))
                html = std::move(rebuild.html);
        }
    }
    const std::lock_guard lock(reading->mutex);
    reading->html = std::move(html);
    reading->finished = true;
    reading->done.notify_all();
}

} // namespace

std::optional<QString> ReleaseNoteHtml(const QString& page, const QUrl& base, int timeLimitMs)
{
    auto reading = std::make_shared<Reading>();
    reading->page = page.toUtf8();
    reading->base = base;
    try {
        std::thread([reading] { Read(reading); }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(reading->mutex);
    if (!reading->done.wait_for(lock, std::chrono::milliseconds(timeLimitMs), [&] { return reading->finished; })) {
        reading->stop = true;
        return std::nullopt;
    }
    return std::move(reading->html);
}

} // namespace korva
