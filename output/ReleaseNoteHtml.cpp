#include "output/ReleaseNoteHtml.h"

#include "output/UpdateCheck.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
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
// The longest block of text the layout is given: the window lays out a block whole before it
// shows any of it (a paragraph of a megabyte holds it for seconds), so a longer one is parted by a
// paragraph separator where a line may break anyway.
constexpr int kMaxBlock = 5000;
// The longest link address shown.
constexpr qsizetype kMaxAddress = 2048;

bool IsElementNode(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// The type field of a block that may be no node at all, read as a plain number.
int RawType(const void* block)
{
    int type = 0;
    static_assert(sizeof(GumboNodeType) == sizeof(int) && offsetof(GumboNode, type) == 0);
    std::memcpy(&type, block, sizeof(type));
    return type;
}

bool IsRawElement(const void* block)
{
    const int type = RawType(block);
    return type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEMPLATE;
}

// What a reading may still do: the reader's stop, the backstop clock and the test pace, asked
// all through the parse and the rebuild.
class ReadControl {
public:
    explicit ReadControl(const NoteReadLimits& limits)
        : limits_(limits)
        , deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.backstopMs))
    {
    }

    // Done while the reading may go on.
    NoteRead Check(bool clock)
    {
        if (limits_.pace)
            limits_.pace();
        if (limits_.stop != nullptr && limits_.stop->load(std::memory_order_relaxed))
            return NoteRead::Stopped;
        if (clock && std::chrono::steady_clock::now() >= deadline_)
            return NoteRead::TooSlow;
        return NoteRead::Done;
    }

    qint64 WorkLimit() const { return limits_.work; }

private:
    const NoteReadLimits& limits_;
    const std::chrono::steady_clock::time_point deadline_;
};

// The work of a reading, in the parser's steps (see kNoteReadWork).
qint64 Work(qint64 bytes, qint64 allocations, qint64 depth, qint64 attributes)
{
    const qint64 perByte = kByteSteps + depth + kAttributeSteps * attributes;
    const qint64 count = bytes + allocations;
    return perByte > std::numeric_limits<qint64>::max() / std::max<qint64>(count, 1)
        ? std::numeric_limits<qint64>::max()
        : count * perByte;
}

// Everything the parser allocates, carved from large blocks that are freed together: the tree is
// never freed node by node (the parser's own freeing recurses once per level and overflows the
// stack on deep pages). Each allocation is also a step at which the parser's work so far is
// counted: past the work or memory budget, or once the reading must stop, the parse is abandoned
// by a jump back to where it began.
//
// The parser tells nothing of its state while it works, so the nesting it has reached is read
// from the nodes it makes: blocks of a node's size, each given a header of ours, whose public type
// and parent fields show an element linked into the tree. An element's depth is its parent's plus
// one; the parser moves elements now and then (misnested formatting), so the depths along an
// element's ancestors are counted afresh once as many elements have been made as the element is
// deep, which keeps the count within a factor of two of the truth at a constant cost per element.
class ParseWork {
public:
    ParseWork(ReadControl& control, qint64 pageBytes)
        : control_(control)
        , pageBytes_(pageBytes)
    {
        chunks_.reserve(kParseMemory / kBlockSize + 1);
    }
    ParseWork(const ParseWork&) = delete;
    ParseWork& operator=(const ParseWork&) = delete;
    ~ParseWork()
    {
        while (blocks_ != nullptr) {
            Block* next = blocks_->next;
            std::free(blocks_);
            blocks_ = next;
        }
    }

    static void* Allocate(void* self, size_t size) { return static_cast<ParseWork*>(self)->Take(size); }
    static void Release(void*, void*) { }

    qint64 Count() const { return Work(pageBytes_, allocations_, depth_, attributes_); }
    qint64 Allocations() const { return allocations_; }

    std::jmp_buf escape;
    NoteRead end = NoteRead::Done;

private:
    struct alignas(16) Block {
        Block* next;
    };

    // Ahead of every node-sized block: a check word that only a header of ours holds, and the
    // element's depth.
    struct alignas(16) NodeHeader {
        uintptr_t check;
        int depth;
    };

    void* Take(size_t size)
    {
        // Nothing may throw through the parser: running out of memory abandons the parse instead.
        NoteRead go = NoteRead::TooCostly;
        try {
            go = Account();
        } catch (const std::bad_alloc&) {
        }
        if (go != NoteRead::Done)
            Abandon(go);
        if (size > kParseMemory)
            Abandon(NoteRead::TooCostly);
        if (size == sizeof(GumboNode))
            return TakeNode();
        if (size == sizeof(GumboAttribute))
            attributes_ = std::max(attributes_, ++run_);
        return Carve((size + 15) & ~size_t(15));
    }

    void* TakeNode()
    {
        char* block = Carve(sizeof(NodeHeader) + ((sizeof(GumboNode) + 15) & ~size_t(15)));
        char* node = block + sizeof(NodeHeader);
        new (block) NodeHeader {Check(node), kUnknown};
        // Until the parser fills it in, the block reads as no node at all.
        std::memset(node, 0xFF, offsetof(GumboNode, index_within_parent));
        fresh_[freshNext_++ % fresh_.size()] = reinterpret_cast<const GumboNode*>(node);
        run_ = 0;
        return node;
    }

    char* Carve(size_t size)
    {
        if (size > kBlockSize / 4)
            return NewBlock(size);
        if (size > size_t(end_ - cursor_)) {
            cursor_ = NewBlock(kBlockSize);
            end_ = cursor_ + kBlockSize;
            chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), cursor_), cursor_);
        }
        char* p = cursor_;
        cursor_ += size;
        return p;
    }

    [[noreturn]] void Abandon(NoteRead why)
    {
        end = why;
        std::longjmp(escape, 1);
    }

    static uintptr_t Check(const void* node) { return reinterpret_cast<uintptr_t>(node) ^ uintptr_t(0x6b6f7276614e6f64); }

    // The header of a node-sized block of ours at that address, or null for any other address.
    NodeHeader* HeaderOf(const void* address) const
    {
        const char* p = static_cast<const char*>(address);
        const auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), p);
        if (chunk == chunks_.begin())
            return nullptr;
        const char* start = *(chunk - 1);
        if (p < start + sizeof(NodeHeader) || p + sizeof(GumboNode) > start + kBlockSize)
            return nullptr;
        auto* header = reinterpret_cast<NodeHeader*>(const_cast<char*>(p) - sizeof(NodeHeader));
        return header->check == Check(p) ? header : nullptr;
    }

    // What may become of the parse after this step.
    NoteRead Account()
    {
        ++allocations_;
        for (const GumboNode*& node : fresh_) {
            if (node != nullptr && Resolve(node))
                node = nullptr;
        }
        if (html_ != nullptr)
            attributes_ = std::max<qint64>(attributes_, html_->v.element.attributes.length);
        if (body_ != nullptr)
            attributes_ = std::max<qint64>(attributes_, body_->v.element.attributes.length);
        if (Count() > control_.WorkLimit())
            return NoteRead::TooCostly;
        return control_.Check((allocations_ & 63) == 0);
    }

    // True once the block needs no more looking at: its depth is known or it is no element.
    bool Resolve(const GumboNode* node)
    {
        if (RawType(node) == GUMBO_NODE_DOCUMENT || node->parent == nullptr)
            return false; // not yet linked (or the document itself, which is never resolved)
        if (!IsRawElement(node))
            return true;
        const NodeHeader* parent = HeaderOf(node->parent);
        if (parent == nullptr)
            return true; // a block of a node's size that is no node
        int depth = kUnknown;
        if (RawType(node->parent) == GUMBO_NODE_DOCUMENT)
            depth = 1;
        else if (parent->depth != kUnknown)
            depth = parent->depth + 1;
        if (depth == kUnknown || ++sinceWalk_ >= depth) {
            sinceWalk_ = 0;
            const int walked = Walk(node);
            if (walked != kUnknown)
                depth = walked;
        }
        if (depth == kUnknown)
            return false;
        HeaderOf(node)->depth = depth;
        depth_ = std::max<qint64>(depth_, depth);
        if (depth == 1 && node->v.element.tag == GUMBO_TAG_HTML && html_ == nullptr)
            html_ = node;
        else if (depth == 2 && node->v.element.tag == GUMBO_TAG_BODY && node->parent == html_ && body_ == nullptr)
            body_ = node;
        return true;
    }

    // The element's depth counted along its ancestors, which get their depths afresh; unknown
    // when an ancestor is not linked into the tree just now.
    int Walk(const GumboNode* node)
    {
        path_.clear();
        for (const GumboNode* up = node; RawType(up) != GUMBO_NODE_DOCUMENT; up = up->parent) {
            NodeHeader* header = HeaderOf(up);
            if (header == nullptr || !IsRawElement(up) || up->parent == nullptr || HeaderOf(up->parent) == nullptr
                || path_.size() > size_t(allocations_))
                return kUnknown;
            path_.push_back(header);
        }
        int depth = 0;
        for (auto it = path_.rbegin(); it != path_.rend(); ++it)
            (*it)->depth = ++depth;
        return depth;
    }

    char* NewBlock(size_t size)
    {
        if (size > kParseMemory - used_)
            Abandon(NoteRead::TooCostly);
        void* raw = std::malloc(sizeof(Block) + size);
        if (raw == nullptr)
            Abandon(NoteRead::TooCostly);
        blocks_ = new (raw) Block {blocks_};
        used_ += size;
        return static_cast<char*>(raw) + sizeof(Block);
    }

    static constexpr int kUnknown = -1;

    ReadControl& control_;
    const qint64 pageBytes_;
    Block* blocks_ = nullptr;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    size_t used_ = 0;
    // The starts of the blocks nodes are carved from, in address order.
    std::vector<const char*> chunks_;

    qint64 allocations_ = 0;
    qint64 depth_ = 0;
    qint64 attributes_ = 0;
    // Attribute-sized blocks since the last node: the attributes of the tag being read.
    qint64 run_ = 0;
    // Node-sized blocks made lately, until they are linked into the tree.
    std::array<const GumboNode*, 8> fresh_ {};
    size_t freshNext_ = 0;
    std::vector<NodeHeader*> path_;
    int sinceWalk_ = 0;
    // The page's html and body elements, which gather the attributes of every later html and
    // body tag.
    const GumboNode* html_ = nullptr;
    const GumboNode* body_ = nullptr;
};

// Kept apart from anything that would need destroying: an abandoned parse jumps back here.
GumboOutput* Parse(ParseWork& work, const QByteArray& page)
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseWork::Allocate;
    options.deallocator = &ParseWork::Release;
    options.userdata = &work;
    options.max_errors = 0;
    if (setjmp(work.escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, page.constData(), size_t(page.size()));
}

// The work of the parse as the finished tree shows it: its deepest element and the most
// attributes of one element, counted exactly.
qint64 TreeWork(const GumboNode* document, qint64 bytes, qint64 allocations)
{
    qint64 deepest = 0;
    qint64 attributes = 0;
    std::vector<std::pair<const GumboNode*, qint64>> pending {{document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const GumboVector* children = &node->v.document.children;
        if (IsElementNode(node)) {
            deepest = std::max(deepest, depth);
            attributes = std::max<qint64>(attributes, node->v.element.attributes.length);
            children = &node->v.element.children;
        } else if (node->type != GUMBO_NODE_DOCUMENT) {
            continue;
        }
        for (unsigned int i = 0; i < children->length; ++i)
            pending.emplace_back(static_cast<const GumboNode*>(children->data[i]), depth + 1);
    }
    return Work(bytes, allocations, deepest, attributes);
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
    Rebuild(const QUrl& base, ReadControl& control)
        : base_(base)
        , control_(control)
    {
    }

    // Done unless the reading had to end.
    NoteRead Run(const GumboNode* document)
    {
        frames_.emplace_back(document);
        size_t steps = 0;
        while (!frames_.empty()) {
            if ((++steps & 0xFFF) == 0) {
                const NoteRead go = control_.Check(true);
                if (go != NoteRead::Done)
                    return go;
            }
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
        return NoteRead::Done;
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
            block_ = 0;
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
                block_ = 0;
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
                if (++block_ >= kMaxBlock) {
                    html += QChar(QChar::ParagraphSeparator);
                    block_ = 0;
                }
            } else if (u == u'\n') {
                // A line of preformatted text is a block of the layout's own.
                if (pre_ > 0 && elements_ + Weight() <= kMaxNoteElements) {
                    elements_ += Weight();
                    html += c;
                    block_ = 0;
                } else {
                    html += u' ';
                    ++block_;
                }
                run_ = 0;
            } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
                // Other control characters and the line and paragraph separators would make
                // blocks and lines the count does not see.
                html += u' ';
                run_ = 0;
                ++block_;
            } else {
                if (run_ >= kMaxRun && !c.isLowSurrogate()) {
                    html += block_ >= kMaxBlock ? QChar(QChar::ParagraphSeparator) : QChar(0x200B);
                    block_ = block_ >= kMaxBlock ? 0 : block_;
                    run_ = 0;
                }
                ++run_;
                ++block_;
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
    ReadControl& control_;
    std::vector<Frame> frames_;
    std::vector<QString> linkTexts_;
    int depth_ = 0;
    int tables_ = 0;
    int pre_ = 0;
    int elements_ = 0;
    qsizetype text_ = 0;
    int run_ = 0;
    // Characters since the layout's last block began.
    int block_ = 0;
    bool lineStart_ = true;
};

} // namespace

NoteReading ReadReleaseNote(const QString& page, const QUrl& base, const NoteReadLimits& limits)
{
    NoteReading reading;
    ReadControl control(limits);
    const QByteArray bytes = page.toUtf8();
    ParseWork work(control, bytes.size());
    const GumboOutput* output = Parse(work, bytes);
    reading.work = work.Count();
    if (output == nullptr) {
        reading.result = work.end;
        return reading;
    }
    // The finished tree shows the nesting and attributes exactly, where the count along the
    // way could only follow them.
    reading.work = std::max(reading.work, TreeWork(output->document, bytes.size(), work.Allocations()));
    if (reading.work > limits.work) {
        reading.result = NoteRead::TooCostly;
        return reading;
    }
    Rebuild rebuild(base, control);
    reading.result = rebuild.Run(output->document);
    if (reading.result == NoteRead::Done)
        reading.html = std::move(rebuild.html);
    return reading;
}

std::optional<QString> ReleaseNoteHtml(const QString& page, const QUrl& base, const NoteReadLimits& limits)
{
    NoteReading reading = ReadReleaseNote(page, base, limits);
    if (reading.result != NoteRead::Done)
        return std::nullopt;
    return std::move(reading.html);
}

} // namespace korva
