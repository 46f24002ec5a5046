/*
 * Parses XML text into a tree of shared nodes and gives read access to it through XMLNode handles.
 * XMLNode::parseString runs XMLParser, whose nextToken cuts the text into tokens while a stack of
 * frames tracks the open elements; a token is handled according to whether the innermost start tag
 * is still being read. A node keeps children, texts and clear sections in separate lists, plus an
 * order list that records how they were interleaved. A warning lets the parse go on, while an
 * error stops it at once. The accessors may be called on an empty handle and then give an empty
 * result or the caller's default.
 */
#include "xml/XMLNode.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Bytes a character step covers for each lead byte (text is read as UTF-8).
int stepLength(unsigned char c) {
    // Length 0 marks the terminator, which step must not pass.
    if (c == 0) return 0;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    // Bytes that cannot lead a UTF-8 sequence, such as a stray 0x80, count as one character, so
    // broken text still advances.
    return 1;
}

// One character step. The bytes stepped over are not looked at for markup,
// but a lead byte near the end never carries the step past the terminator.
const char* step(const char* p) {
    const int n = stepLength(static_cast<unsigned char>(*p));
    if (n == 0) return p;
    // For the bytes 0xE2, 0x82, 0 the step covers two bytes, not three, and ends on the
    // terminator.
    for (int i = 1; i < n; ++i)
        if (p[i] == 0) return p + i;
    return p + n;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// b points into the source, where no terminator follows the name, so it needs its length;
// comparing the sizes first rules out a match on a mere prefix.
bool equalsNoCase(const std::string& a, const char* b, size_t bLength) {
    return a.size() == bLength && strncasecmp(a.c_str(), b, bLength) == 0;
}

// A section whose content is stored raw up to its close string, with no entity decoding and no
// nested elements.
struct ClearMarker {
    const char* open;
    const char* close;
};

// Tried in this order at every token start; the match is case-sensitive.
const ClearMarker kClearMarkers[] = {
    {"<![CDATA[", "]]>"}, {"<!DOCTYPE", ">"}, {"<!--", "-->"}, {"<PRE>", "</PRE>"}, {"<Script>", "</Script>"},
};
// Both constants are positions in kClearMarkers and must move with its entries.
constexpr int kDoctypeMarker = 1;
constexpr int kCommentMarker = 2;

enum class Token { End, Text, QuotedText, ShortClose, EndTag, Declaration, TagStart, Equals, Close, Clear };

}  // namespace

// Single pass over the text with an explicit stack of open elements, so deep
// nesting in bad content cannot exhaust the call stack.
class XMLParser {
public:
    // The text must outlive the parser, since pos_ and the textStart of a frame point into it.
    explicit XMLParser(const char* text) : pos_(text) {}

    // Fills top, whose frame stays at the bottom of the stack for the whole parse and stands for
    // the document level. What was built before an error remains in top, and the caller decides
    // whether to use it.
    void parseInto(const std::shared_ptr<XMLNodeData>& top) {
        frames_.push_back(Frame{top});
        while (!stopped_) {
            const char* tokenStart = nullptr;
            const Token token = nextToken(tokenStart);
            if (token == Token::End) {
                closeAllAtEnd();
                break;
            }
            // Taken anew for each token, because pushing or popping a frame can make an older
            // reference invalid.
            Frame& frame = frames_.back();
            if (frame.insideTag)
                handleInsideTag(token, tokenStart);
            else
                handleOutsideTag(token, tokenStart);
        }
    }

    int code() const { return code_; }
    const char* problemAt() const { return problemAt_; }
    const char* position() const { return pos_; }

private:
    // One open element, or the top node, together with what has been read of it but not yet
    // stored.
    struct Frame {
        explicit Frame(std::shared_ptr<XMLNodeData> n) : node(std::move(n)) {}
        std::shared_ptr<XMLNodeData> node;
        // True until the start tag ends; it never becomes true for the top frame.
        bool insideTag = false;
        // Attribute reading inside a start tag: 0 expect a name, 1 a name is
        // pending, 2 a value must follow "=".
        int attributeState = 0;
        // Holds the name during states 1 and 2, until the attribute is stored.
        std::string pendingName;
        // Where text not yet added to the node begins in the source, or null. The text is cut out
        // in one piece when a tag, a section or the end follows, so its inner spacing survives.
        const char* textStart = nullptr;
        // The last item is a comment that directly followed a text.
        bool commentAfterText = false;
    };

    // Only the first warning is kept, with its position; a later fail still replaces it.
    void warn(int c, const char* at) {
        if (code_ == 0) {
            code_ = c;
            problemAt_ = at;
        }
    }
    void fail(int c, const char* at) {
        code_ = c;
        problemAt_ = at;
        stopped_ = true;
    }

    void skipSpace() {
        while (isSpace(*pos_)) ++pos_;
    }

    // Leaves start on the token's first character and pos_ behind the token; white space before it
    // belongs to neither. The clear markers are compared before the single-character tests, since
    // they begin with a less-than sign and would otherwise be taken for tags.
    Token nextToken(const char*& start) {
        skipSpace();
        start = pos_;
        const char c = *pos_;
        if (c == 0) return Token::End;
        for (int i = 0; i < static_cast<int>(sizeof(kClearMarkers) / sizeof(kClearMarkers[0])); ++i) {
            const size_t n = strlen(kClearMarkers[i].open);
            if (strncmp(pos_, kClearMarkers[i].open, n) == 0) {
                // readClearSection relies on this index, so it must run before another token is
                // fetched.
                clearIndex_ = i;
                pos_ += n;
                return Token::Clear;
            }
        }
        if (c == '"' || c == '\'') {
            // A less-than sign also ends the search, so an apostrophe that opens a word cannot
            // swallow the markup between it and some later apostrophe.
            const char* q = pos_ + 1;
            while (*q && *q != c && *q != '<') q = step(q);
            if (*q == c) {
                pos_ = q + 1;
                return Token::QuotedText;
            }
            // No closing quote before the next tag: the quote is ordinary text.
            scanPlainText();
            return Token::Text;
        }
        if (c == '/' && pos_[1] == '>') {
            pos_ += 2;
            return Token::ShortClose;
        }
        if (c == '<' && pos_[1] == '/') {
            pos_ += 2;
            return Token::EndTag;
        }
        if (c == '<' && pos_[1] == '?') {
            pos_ += 2;
            return Token::Declaration;
        }
        if (c == '<') {
            ++pos_;
            return Token::TagStart;
        }
        if (c == '=') {
            ++pos_;
            return Token::Equals;
        }
        if (c == '>') {
            ++pos_;
            return Token::Close;
        }
        scanPlainText();
        return Token::Text;
    }

    // Ends the token before white space, a less-than, equals or greater-than sign, or a slash that
    // closes a tag. Other slashes stay in, so a/b is one token, and so do quotes after the first
    // character, so don't is one token too.
    void scanPlainText() {
        // Always consumes at least the first character.
        pos_ = step(pos_);
        for (;;) {
            const char c = *pos_;
            if (c == 0 || isSpace(c) || c == '<' || c == '=' || c == '>') return;
            if (c == '/' && pos_[1] == '>') return;
            pos_ = step(pos_);
        }
    }

    // Decodes the five named entities and numeric references into out.
    bool decode(const char* from, const char* to, std::string& out) {
        struct Named {
            const char* name;
            char value;
        };
        static const Named kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        // Earlier content is replaced. On failure out holds the part decoded so far and the parse
        // is stopped, so callers must return without using it.
        out.clear();
        out.reserve(static_cast<size_t>(to - from));
        const char* p = from;
        while (p < to) {
            if (*p != '&') {
                out += *p++;
                continue;
            }
            bool matched = false;
            for (const Named& e : kNamed) {
                const size_t n = strlen(e.name);
                // The length test keeps the comparison inside the range: an entity cut off by its
                // end is not completed with characters behind it. Names match in either case.
                if (static_cast<size_t>(to - p) >= n && strncasecmp(p, e.name, n) == 0) {
                    out += e.value;
                    p += n;
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
            // Both &#65; and &#x41; reach the value 65 and append the letter A. The value goes out
            // as a single byte, which is why 255 is the highest accepted.
            if (p + 1 < to && p[1] == '#') {
                const char* q = p + 2;
                int base = 10;
                if (q < to && (*q == 'x' || *q == 'X')) {
                    base = 16;
                    ++q;
                }
                long value = 0;
                int digits = 0;
                while (q < to && *q != ';') {
                    int d;
                    const char ch = *q;
                    if (ch >= '0' && ch <= '9')
                        d = ch - '0';
                    else if (base == 16 && ch >= 'a' && ch <= 'f')
                        d = ch - 'a' + 10;
                    else if (base == 16 && ch >= 'A' && ch <= 'F')
                        d = ch - 'A' + 10;
                    else {
                        fail(eXMLErrorUnknownCharacterEntity, p);
                        return false;
                    }
                    // A long run of digits cannot overflow this way, yet its remaining digits are
                    // still checked.
                    if (value <= 0xFFFF) value = value * base + d;  // saturates well above 255
                    ++digits;
                    ++q;
                }
                // A reference needs at least one digit, and its semicolon must lie inside the
                // range.
                if (q >= to || digits == 0) {
                    fail(eXMLErrorUnknownCharacterEntity, p);
                    return false;
                }
                if (value > 255) {
                    fail(eXMLErrorCharacterCodeAbove255, p);
                    return false;
                }
                out += static_cast<char>(value);
                p = q + 1;
                continue;
            }
            // An ampersand that starts none of the forms above is an error, not literal text.
            fail(eXMLErrorUnknownCharacterEntity, p);
            return false;
        }
        return true;
    }

    // Adds a decoded text to the node. An entry in order is the index in the item's own list
    // shifted left by two, with the kind in the low bits: 0 for a child, 2 for a text, 3 for a
    // clear section. The second text, index 1, is thus entered as 6.
    void addText(Frame& frame, std::string text) {
        XMLNodeData* node = frame.node.get();
        if (frame.commentAfterText) {
            // A comment inside running text does not split it: drop the
            // comment and continue the earlier text.
            node->clears.pop_back();
            // The earlier text is now the last item again, so a further comment can be dropped in
            // the same way: a, comment, b, comment, c ends up as the single text abc.
            node->order.pop_back();
            node->texts.back() += text;
            frame.commentAfterText = false;
            return;
        }
        node->order.push_back(static_cast<int>(node->texts.size() << 2) | 2);
        node->texts.push_back(std::move(text));
    }

    // Adds the text collected since textStart, up to end, to the element.
    bool flushText(Frame& frame, const char* end) {
        // False comes back only when decoding failed; callers must then leave at once.
        if (!frame.textStart) return true;
        const char* from = frame.textStart;
        // Reset before anything can return, so the same text is not added twice.
        frame.textStart = nullptr;
        while (from < end && isSpace(*from)) ++from;
        while (end > from && isSpace(end[-1])) --end;
        // White space alone adds no text. Trimming comes before decoding, so a space written as
        // &#32; is kept.
        if (from == end) return true;
        std::string decoded;
        if (!decode(from, end, decoded)) return false;
        addText(frame, std::move(decoded));
        return true;
    }

    static bool lastItemIsText(const XMLNodeData* node) {
        // The low two bits are the kind of the item, and 2 means text.
        return !node->order.empty() && (node->order.back() & 3) == 2;
    }

    // Pops the innermost frame, after which references to it are dead. The node lives on in its
    // parent's child list.
    void closeElement() {
        XMLNodeData* node = frames_.back().node.get();
        node->children.shrink_to_fit();
        node->texts.shrink_to_fit();
        node->clears.shrink_to_fit();
        node->attributes.shrink_to_fit();
        node->order.shrink_to_fit();
        frames_.pop_back();
    }

    // Ends the elements still open when the source runs out, innermost first, and leaves the top
    // frame. Outer frames hold no pending text, because opening a child flushes the text before
    // it.
    void closeAllAtEnd() {
        // Text that is still pending belongs to the innermost element.
        if (!flushText(frames_.back(), pos_)) return;
        while (frames_.size() > 1) {
            if (frames_.back().insideTag && frames_.back().attributeState == 1) storePendingAttribute(frames_.back());
            // A declaration directly in the top node normally stays open to the end, so it earns
            // no warning.
            if (!frames_.back().node->isDeclaration) warn(eXMLErrorMissingEndTag, pos_);
            closeElement();
        }
    }

    // Stores a name that no value followed. Without a value, attributeValue gives null for it and
    // readBoolAttribute gives false, while hasAttribute still finds it.
    void storePendingAttribute(Frame& frame) {
        frame.node->attributes.push_back(XMLAttribute{frame.pendingName, std::string(), false});
        frame.pendingName.clear();
        frame.attributeState = 0;
    }

    // The question mark that ends a declaration is not a token of its own: it arrives as the last
    // character of a plain text, or alone after a quoted value.
    static void stripQuestionMark(std::string& s) {
        if (!s.empty() && s.back() == '?') s.pop_back();
    }

    void endStartTag(Frame& frame, bool shortClose) {
        XMLNodeData* node = frame.node.get();
        // Two frames are the top node's and the one of the tag that ends here.
        const bool directChildOfTop = frames_.size() == 2;
        // "?>" closes a declaration at once, except one that sits directly in
        // the top node: what follows it becomes its content.
        if (shortClose || (node->isDeclaration && !directChildOfTop)) {
            closeElement();
            return;
        }
        frame.insideTag = false;
        frame.attributeState = 0;
    }

    // Moves attributeState along through the tokens of a start tag. For a b=c, the name a becomes
    // pending; b stores a without a value and becomes pending itself; the equals sign leads to
    // state 2, and c completes b.
    void handleInsideTag(Token token, const char* start) {
        Frame& frame = frames_.back();
        const bool declaration = frame.node->isDeclaration;
        switch (token) {
        case Token::Text: {
            std::string text(start, static_cast<size_t>(pos_ - start));
            if (frame.attributeState == 2) {
                if (declaration) stripQuestionMark(text);
                std::string value;
                if (!decode(text.data(), text.data() + text.size(), value)) return;
                frame.node->attributes.push_back(XMLAttribute{frame.pendingName, std::move(value), true});
                frame.pendingName.clear();
                frame.attributeState = 0;
                return;
            }
            if (frame.attributeState == 1) storePendingAttribute(frame);
            if (declaration) stripQuestionMark(text);
            // A lone question mark at the end of a declaration leaves nothing to store.
            if (text.empty()) return;
            frame.pendingName = std::move(text);
            frame.attributeState = 1;
            return;
        }
        case Token::QuotedText:
            if (frame.attributeState == 2) {
                std::string value;
                // The token includes its quotes, so one character is left out at each end.
                if (!decode(start + 1, pos_ - 1, value)) return;
                frame.node->attributes.push_back(XMLAttribute{frame.pendingName, std::move(value), true});
                frame.pendingName.clear();
                frame.attributeState = 0;
                return;
            }
            fail(eXMLErrorUnexpectedToken, start);
            return;
        case Token::Equals:
            if (frame.attributeState == 1) {
                frame.attributeState = 2;
                return;
            }
            fail(eXMLErrorUnexpectedToken, start);
            return;
        case Token::Close:
        case Token::ShortClose:
            // An equals sign must get its value before the tag ends.
            if (frame.attributeState == 2) {
                fail(eXMLErrorUnexpectedToken, start);
                return;
            }
            if (frame.attributeState == 1) storePendingAttribute(frame);
            endStartTag(frame, token == Token::ShortClose);
            return;
        default: fail(eXMLErrorUnexpectedToken, start); return;
        }
    }

    // Remembers where text starts and acts on markup. Pending text has to be flushed before a
    // child or section is added, or order would record the two the wrong way round.
    void handleOutsideTag(Token token, const char* start) {
        Frame& frame = frames_.back();
        switch (token) {
        case Token::TagStart:
        case Token::Declaration: {
            if (!flushText(frame, start)) return;
            const char* nameStart = nullptr;
            // nextToken skips white space first, so blanks before the name are accepted.
            if (nextToken(nameStart) != Token::Text) {
                fail(eXMLErrorMissingTagName, nameStart);
                return;
            }
            auto child = std::make_shared<XMLNodeData>();
            child->name.assign(nameStart, static_cast<size_t>(pos_ - nameStart));
            child->hasName = true;
            child->isDeclaration = token == Token::Declaration;
            child->parent = frame.node;
            XMLNodeData* parent = frame.node.get();
            // The size before the push is the new child's index; the kind bits stay 0.
            parent->order.push_back(static_cast<int>(parent->children.size() << 2));
            parent->children.push_back(XMLNode(child));
            // An element after the comment means later text must not be joined to the earlier one.
            // This has to happen before the push below, which may move the frames and leave this
            // reference dangling.
            frame.commentAfterText = false;
            Frame childFrame{child};
            childFrame.insideTag = true;
            frames_.push_back(std::move(childFrame));
            return;
        }
        case Token::EndTag: {
            if (!flushText(frame, start)) return;
            const char* nameStart = nullptr;
            if (nextToken(nameStart) != Token::Text) {
                fail(eXMLErrorMissingEndTagName, nameStart);
                return;
            }
            // Saved now because fetching the next token moves pos_.
            const char* nameEnd = pos_;
            const char* closeStart = nullptr;
            if (nextToken(closeStart) != Token::Close) {
                fail(eXMLErrorMissingEndTagName, closeStart);
                return;
            }
            matchEndTag(nameStart, static_cast<size_t>(nameEnd - nameStart), start);
            return;
        }
        case Token::Clear: {
            if (!flushText(frame, start)) return;
            readClearSection(frame, start);
            return;
        }
        default:
            // Anything else is part of the element's text.
            if (!frame.textStart) frame.textStart = start;
            return;
        }
    }

    // With a, b and c open, an end tag for a closes c with a warning, then b, then a. If no open
    // element has the name, all of them are closed and the parse fails; an end tag with nothing
    // open fails at once.
    void matchEndTag(const char* name, size_t length, const char* at) {
        // The innermost element ends whether or not the name is its own; an
        // unmatched name travels up until an ancestor owns it.
        bool first = true;
        while (frames_.size() > 1) {
            XMLNodeData* node = frames_.back().node.get();
            const bool matches = equalsNoCase(node->name, name, length);
            closeElement();
            if (matches) return;
            if (first) warn(eXMLErrorMissingEndTag, at);
            first = false;
        }
        fail(eXMLErrorUnmatchedEndTag, at);
    }

    void readClearSection(Frame& frame, const char* start) {
        const ClearMarker& marker = kClearMarkers[clearIndex_];
        const char* contentStart = pos_;
        const char* closeAt = nullptr;
        const char* closeTag = marker.close;
        // A document type may hold declarations of its own, whose first greater-than sign would
        // end it too early. When a less-than sign comes first, the section therefore runs to the
        // next ]> instead.
        if (clearIndex_ == kDoctypeMarker) {
            const char* p = contentStart;
            while (*p && *p != '>' && *p != '<') ++p;
            if (*p == '>') {
                closeAt = p;
            } else if (*p == '<') {
                closeTag = "]>";
                closeAt = strstr(p, closeTag);
            }
        } else {
            closeAt = strstr(contentStart, closeTag);
        }
        if (!closeAt) {
            fail(eXMLErrorUnmatchedEndClearTag, start);
            return;
        }
        XMLNodeData* node = frame.node.get();
        // A comment behind another comment does not count as following text: both are kept, and
        // text after them becomes a new item.
        const bool followsText = lastItemIsText(node) && !frame.commentAfterText;
        node->order.push_back(static_cast<int>(node->clears.size() << 2) | 3);
        // Stores closeTag and not marker.close, since a document type may have ended with the
        // longer form.
        node->clears.push_back(
            XMLClear{marker.open, std::string(contentStart, static_cast<size_t>(closeAt - contentStart)), closeTag});
        frame.commentAfterText = clearIndex_ == kCommentMarker && followsText;
        pos_ = closeAt + strlen(closeTag);
    }

    const char* pos_;
    std::vector<Frame> frames_;
    // Position in kClearMarkers of the latest Clear token.
    int clearIndex_ = 0;
    // 0 while nothing was reported; otherwise the first warning or the error that stopped the
    // parse.
    int code_ = 0;
    const char* problemAt_ = nullptr;
    bool stopped_ = false;
};

namespace {

// Line and column of a byte position, counting character steps.
void lineAndColumn(const char* text, const char* at, int& line, int& column) {
    line = 1;
    column = 1;
    const char* p = text;
    while (*p && p < at) {
        if (*p == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        p = step(p);
    }
}

}  // namespace

// Parses the text, then picks the node to return: the lone root or the top node when no tag is
// asked for, otherwise the first node found with that name. Results may be null.
XMLNode XMLNode::parseString(const char* text, const char* tag, XMLResults* results) {
    if (!text) {
        if (results) *results = XMLResults{eXMLErrorNoElements, 0, 0};
        return XMLNode();
    }
    // A UTF-8 byte-order mark, as some editors write at the start of a file,
    // is not part of the document: kept, it would become text of the top
    // node and hide the root element. Positions are counted after it.
    if (static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text += 3;
    auto top = std::make_shared<XMLNodeData>();
    XMLParser parser(text);
    parser.parseInto(top);

    int code = parser.code();
    const char* at = parser.problemAt() ? parser.problemAt() : parser.position();
    // Source without any element gets this code whatever the parser reported.
    if (top->children.empty()) {
        code = eXMLErrorNoXMLTagFound;
        at = parser.position();
    }

    XMLNode result(top);
    // A lone root is returned itself, without a parent. Anything beside it, such as a comment
    // ahead of the root, makes the top node the result, with the root among its children.
    if (top->children.size() == 1 && top->texts.empty() && top->clears.empty() && top->attributes.empty()) {
        result = top->children[0];
        result.data_->parent.reset();
    }
    // Codes below eXMLErrorEmpty leave the tree in place and are merely reported.
    if (code >= eXMLErrorEmpty) {
        result = XMLNode();
    } else if (tag && *tag && !(result.name() && strcasecmp(result.name(), tag) == 0)) {
        // Looks through one level of children, but goes down into a declaration when it meets one,
        // since the root element sits there if the source begins with a declaration. Siblings
        // behind that declaration are not searched.
        XMLNode current = result;
        XMLNode found;
        int i = 0;
        while (i < current.childCount()) {
            XMLNode child = current.childAt(i);
            if (child.name() && strcasecmp(child.name(), tag) == 0) {
                found = child;
                break;
            }
            if (child.isDeclaration()) {
                current = child;
                i = 0;
            } else {
                ++i;
            }
        }
        result = found;
        if (found.isEmpty()) {
            code = eXMLErrorFirstTagNotFound;
            at = parser.position();
        }
    }

    if (results) {
        results->error = code;
        // Both stay 0 when there is nothing to report; otherwise they count from 1.
        results->line = 0;
        results->column = 0;
        if (code != 0) lineAndColumn(text, at, results->line, results->column);
    }
    return result;
}

// The cases are literal numbers, so they must stay in step with the eXMLError values.
const char* XMLNode::errorText(int code) {
    switch (code) {
    case 0: return "No error";
    case 1: return "Warning: Unmatched end tag";
    case 2: return "Warning: No XML tag found";
    case 3: return "Error: No XML data";
    case 4: return "Error: Missing start tag name";
    case 5: return "Error: Missing end tag name";
    case 6: return "Error: Unmatched end tag";
    case 7: return "Error: Unmatched clear tag end";
    case 8: return "Error: Unexpected token found";
    case 9: return "Error: No elements found";
    case 10: return "Error: File not found";
    case 11: return "Error: First Tag not found";
    case 12: return "Error: Unknown character entity";
    case 13: return "Error: Character code above 255 is forbidden in MultiByte char mode.";
    case 14: return "Error: unable to convert between WideChar and MultiByte chars";
    case 15: return "Error: unable to open file for writing";
    case 16: return "Error: cannot write into file";
    case 17: return "Warning: Base64-string length is not a multiple of 4";
    case 18: return "Error: Base64-string contains an illegal character";
    case 19: return "Warning: Base64-string is truncated";
    case 20: return "Error: Base64 decode output buffer is too small";
    default: return "Unknown";
    }
}

// Takes the tree apart with a list instead of recursion, as the default destruction of nested
// children would use call stack for each level. A sole owner's children move to the list before it
// dies, so its own destructor finds none; in a chain of single children the list never holds more
// than one handle. A node still shared elsewhere keeps its children.
XMLNodeData::~XMLNodeData() {
    std::vector<XMLNode> pending = std::move(children);
    while (!pending.empty()) {
        XMLNode last = std::move(pending.back());
        pending.pop_back();
        // Only a subtree no other handle shares is dismantled here.
        if (last.data_ && last.data_.use_count() == 1) {
            for (XMLNode& c : last.data_->children) pending.push_back(std::move(c));
            last.data_->children.clear();
        }
    }
}

bool XMLNode::isDeclaration() const { return data_ && data_->isDeclaration; }

// The pointer belongs to the node and is valid only while the node lives.
const char* XMLNode::name() const { return data_ && data_->hasName ? data_->name.c_str() : nullptr; }

// Returns a strdup copy that the caller must release with free, even when it is the empty string.
char* XMLNode::tagName() const {
    const char* n = name();
    return strdup(n ? n : "");
}

// The link upwards is weak and keeps nothing alive: a handle to a child alone does not preserve
// its parent, and once that is gone the result is an empty handle.
XMLNode XMLNode::parent() const {
    if (!data_) return XMLNode();
    return XMLNode(data_->parent.lock());
}

int XMLNode::childCount() const { return data_ ? static_cast<int>(data_->children.size()) : 0; }

// The handle returned shares the node with the tree. An index out of range gives an empty handle,
// so calls can be chained without a check in between.
XMLNode XMLNode::childAt(int index) const {
    if (!data_ || index < 0 || index >= childCount()) return XMLNode();
    return data_->children[static_cast<size_t>(index)];
}

int XMLNode::textCount() const { return data_ ? static_cast<int>(data_->texts.size()) : 0; }

const char* XMLNode::textAt(int index) const {
    if (!data_ || index < 0 || index >= textCount()) return nullptr;
    return data_->texts[static_cast<size_t>(index)].c_str();
}

int XMLNode::clearCount() const { return data_ ? static_cast<int>(data_->clears.size()) : 0; }

const XMLClear* XMLNode::clearAt(int index) const {
    if (!data_ || index < 0 || index >= clearCount()) return nullptr;
    return &data_->clears[static_cast<size_t>(index)];
}

int XMLNode::attributeCount() const { return data_ ? static_cast<int>(data_->attributes.size()) : 0; }

const XMLAttribute* XMLNode::attributeAt(int index) const {
    if (!data_ || index < 0 || index >= attributeCount()) return nullptr;
    return &data_->attributes[static_cast<size_t>(index)];
}

// Names match in either case, and with duplicates the first in document order wins; later ones are
// reachable only through attributeAt.
const XMLAttribute* XMLNode::findAttribute(const char* name) const {
    if (!data_ || !name) return nullptr;
    for (const XMLAttribute& a : data_->attributes)
        if (strcasecmp(a.name.c_str(), name) == 0) return &a;
    return nullptr;
}

bool XMLNode::hasAttribute(const char* name) const { return findAttribute(name) != nullptr; }

// Null means either no such attribute or one without a value; hasAttribute tells the two apart.
const char* XMLNode::attributeValue(const char* name) const {
    const XMLAttribute* a = findAttribute(name);
    return a && a->hasValue ? a->value.c_str() : nullptr;
}

// Gives a new strdup copy when there is a value, but defaultValue itself when there is none. A
// caller that frees the result must therefore pass null or a heap string as the default.
char* XMLNode::readStringAttribute(const char* name, char* defaultValue) const {
    const char* value = attributeValue(name);
    return value ? strdup(value) : defaultValue;
}

// The default applies only when the attribute is missing; one without a value reads as false.
bool XMLNode::readBoolAttribute(const char* name, bool defaultValue) const {
    const XMLAttribute* a = findAttribute(name);
    if (!a) return defaultValue;
    if (!a->hasValue) return false;
    const char* v = a->value.c_str();
    if (strcasecmp(v, "true") == 0) return true;
    // The first character decides: yes and 10 are true, on and no are false. strchr also finds the
    // terminator, so an empty value needs the second test to read as false.
    return strchr("1tTyY", v[0]) != nullptr && v[0] != 0;
}

float XMLNode::readFloatAttribute(const char* name, float defaultValue) const {
    const char* value = attributeValue(name);
    if (!value) return defaultValue;
    // Trailing characters are ignored, so 1.5s reads as 1.5. A value with no number in it reads as
    // 0, not as the default.
    const double v = strtod(value, nullptr);
    // Converting a double beyond float's range is undefined; such a value
    // reads as infinite, which is what the conversion gives in practice.
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

int XMLNode::readIntAttribute(const char* name, int defaultValue) const {
    const char* value = attributeValue(name);
    if (!value) return defaultValue;
    char* end = nullptr;
    // A lower-case x in the value selects base 16: 0x1F gives 31, and 0xFFFFFFFF gives -1 after
    // the conversion to int.
    if (strchr(value, 'x')) {
        // Read like "%x": optional 0x prefix, unsigned, truncated to 32 bits.
        const unsigned long v = strtoul(value, &end, 16);
        if (end == value) return defaultValue;
        return static_cast<int>(static_cast<unsigned int>(v));
    }
    const long v = strtol(value, &end, 10);
    // No digits at all gives the default; digits followed by other characters give the number
    // before them.
    if (end == value) return defaultValue;
    return static_cast<int>(static_cast<unsigned int>(v));
}
