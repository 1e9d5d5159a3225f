/*
 * Turns a JSON array of objects, arriving in pieces, into batches of rows without ever joining the
 * body. PieceReader pulls the pieces and PieceIterator shows them as single characters to
 * nlohmann's SAX parser, which calls back into CatalogueReader. There the nesting level and the
 * current column decide whether a value fills a cell, joins a small nested document or ends the
 * parse. Full batches go out while parsing continues; finish() must follow the parse, since it
 * settles the error and sends the last batch.
 */
#include "data/update/catalogue_parser.h"

#include "util/text/json_nesting.h"
#include "util/text/number_text.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace vantel {

namespace cataloguesync {

const QString kNotJson = QStringLiteral("the answer is not valid JSON");

namespace {

using json = nlohmann::json;

// Pulls the pieces for the parser one after the other. A NUL byte ends the input there (JSON
// allows none, and the parser would take it for the end); the parse then says so only if it read
// that far, so the outcome does not depend on where the pieces were cut.
class PieceReader
{
public:
    PieceReader(const CatalogueParser::NextPiece& next, bool dropOneBom)
        : _next(next)
    {
        if (!dropOneBom)
            return;
        // The first three bytes may come in several pieces.
        QByteArray head;
        QByteArray piece;
        // A body shorter than three bytes ends this loop with a false from _next, and more() asks
        // again later, so the source must go on answering false after its end.
        while (head.size() < 3 && _next(&piece))
            head += piece;
        if (head.startsWith("\xEF\xBB\xBF"))
            head.remove(0, 3);
        _take(std::move(head));
    }

    bool more()
    {
        // Both pointers are null before the first piece, so the first call goes on to fetch one.
        if (_pos != _end)
            return true;
        // The NUL counts only now that the parser has used up the bytes before it; a parse that
        // failed earlier keeps its own error.
        if (_nulNext) {
            // Reached where a NUL byte stood: the input ends here, wherever the pieces were cut.
            _nul = true;
            _over = true;
        }
        QByteArray piece;
        // An empty piece is not the end: the loop passes over it until there is something to read,
        // the source ends or a NUL comes first.
        while (!_over) {
            if (!_next(&piece)) {
                _over = true;
                break;
            }
            if (_take(std::move(piece)))
                return true;
        }
        return false;
    }
    char current() const { return *_pos; }
    void advance() { ++_pos; }
    bool sawNul() const { return _nul; }

private:
    // Makes `piece` the one read; false when it holds nothing to read.
    bool _take(QByteArray piece)
    {
        if (_over || piece.isEmpty())
            return false;
        if (const void* nul = std::memchr(piece.constData(), 0, size_t(piece.size()))) {
            // The NUL and whatever follows it in the piece are dropped: "[1", NUL, "2]" leaves
            // "[1" to read.
            piece.truncate(static_cast<const char*>(nul) - piece.constData());
            _nulNext = true;
            if (piece.isEmpty()) {
                _nul = true;
                _over = true;
                return false;
            }
        }
        _piece = std::move(piece);
        // Taken after the move and the truncation, because truncating a shared QByteArray can give
        // it another buffer.
        _pos = _piece.constData();
        _end = _pos + _piece.size();
        return true;
    }

    const CatalogueParser::NextPiece& _next;
    QByteArray _piece;
    const char* _pos = nullptr;
    const char* _end = nullptr;
    // Once set, no further piece is asked for and more() keeps returning false.
    bool _over = false;
    bool _nulNext = false; // the piece read ends where a NUL byte was
    bool _nul = false;
};

// The parser's view of the pieces: an input iterator whose comparison with the end fetches the
// next piece when the current one is used up.
class PieceIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    // Without a reader this is the end marker that the parser compares against.
    explicit PieceIterator(PieceReader* reader = nullptr)
        : _reader(reader)
    {
    }
    char operator*() const { return _reader->current(); }
    PieceIterator& operator++()
    {
        _reader->advance();
        return *this;
    }
    PieceIterator operator++(int)
    {
        PieceIterator before = *this;
        _reader->advance();
        return before;
    }
    // Only ever compared with the end: equal once the input is used up.
    friend bool operator==(const PieceIterator& a, const PieceIterator& b)
    {
        // The comparison does the fetching, so current() and advance() are valid only after it has
        // found more to read.
        PieceReader* reader = a._reader ? a._reader : b._reader;
        return !reader || !reader->more();
    }
    friend bool operator!=(const PieceIterator& a, const PieceIterator& b) { return !(a == b); }

private:
    // Copies share one reader and thus one position, as a single-pass input iterator may.
    PieceReader* _reader;
};

QString notAnObject(qint64 index)
{
    // The index counts from zero and the message from one: after two finished rows the bad element
    // is number 3.
    return QStringLiteral("element %1 of the answer is not a JSON object").arg(index + 1);
}

// Streams the array straight into rows. A field holding an array or object is built as a small
// document and kept as its compact JSON text (NULL in an integer column).
class CatalogueReader : public nlohmann::json_sax<json>
{
public:
    CatalogueReader(const CatalogueParser::Deliver& deliver, int batchRows)
        : _deliver(deliver)
        , _batchRows(std::max(1, batchRows))
    {
        _fresh();
    }

    ParseEnd end;

    bool null() override
    {
        // The scalar callbacks share this pattern: _place() settles where the value goes and calls
        // the lambda only inside a nested document, so a plain field builds no json value.
        // Returning false ends the parse.
        const Place place = _place([] { return json(); });
        if (place == Place::Field)
            _batch.setNull(_column);
        return place != Place::Stop;
    }
    bool boolean(bool v) override
    {
        const Place place = _place([v] { return json(v); });
        if (place == Place::Field) {
            if (_isInteger())
                _batch.setNull(_column);
            else
                _text(v ? QByteArrayView("true") : QByteArrayView("false"));
        }
        return place != Place::Stop;
    }
    bool number_integer(number_integer_t v) override
    {
        const Place place = _place([v] { return json(v); });
        if (place == Place::Field) {
            if (_isInteger())
                _batch.setInteger(_column, qint64(v));
            else
                _text(QByteArray::number(qint64(v)));
        }
        return place != Place::Stop;
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        const Place place = _place([v] { return json(v); });
        if (place == Place::Field) {
            // A text column keeps the full unsigned range. An integer column holds at most
            // 9223372036854775807; a larger number becomes NULL, since a cast would make it
            // negative.
            if (!_isInteger())
                _text(QByteArray::number(quint64(v)));
            else if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
                _batch.setNull(_column);
            else
                _batch.setInteger(_column, qint64(v));
        }
        return place != Place::Stop;
    }
    bool number_float(number_float_t v, const string_t&) override
    {
        const Place place = _place([v] { return json(v); });
        if (place == Place::Field) {
            // Even 3.0 is no integer here and gives NULL. A text column gets a text made from the
            // number, not the digits as they were sent.
            if (_isInteger())
                _batch.setNull(_column);
            else
                _text(numtext::shortestReal(v).toUtf8());
        }
        return place != Place::Stop;
    }
    bool string(string_t& v) override
    {
        const Place place = _place([&v] { return json(v); });
        if (place == Place::Field) {
            // An integer column takes the text "12" as 12, and NULL when the text is no integer.
            if (!_isInteger()) {
                _batch.setText(_column, v.data(), qsizetype(v.size()));
            } else if (const OptInt i = numtext::parseInteger(QString::fromUtf8(v.data(), qsizetype(v.size())))) {
                _batch.setInteger(_column, *i);
            } else {
                _batch.setNull(_column);
            }
        }
        return place != Place::Stop;
    }
    bool binary(binary_t&) override
    {
        // JSON text has no binary values; the SAX interface requires the method all the same.
        return _place([] { return json(); }) != Place::Stop;
    }

    bool start_object(std::size_t) override
    {
        if (!_deeper())
            return false;
        // _deeper() has already counted this object: at level 1 it is the whole answer, at level 2
        // an element, and beyond that the value of a field.
        if (_level == 1)
            return _notArray();
        if (_level == 2) {
            _batch.startRow();
            _column = -1;
            return true;
        }
        return _open(json::object());
    }
    bool key(string_t& name) override
    {
        if (_level > 2) {
            // One string is enough: _add() uses the key for the value that follows at once, before
            // a deeper object can replace it.
            _nestedKey = name;
            return true;
        }
        // Stays -1 for a name that is no column, and the value that follows is then dropped.
        _column = -1;
        const auto& cols = columns();
        for (int i = 0; i < kColumnCount; ++i) {
            if (name == cols[size_t(i)].name) {
                _column = i;
                break;
            }
        }
        return true;
    }
    bool end_object() override
    {
        if (_level > 2)
            return _close();
        --_level;
        const auto& cols = columns();
        for (int i = 0; i < kColumnCount; ++i) {
            // Runs once the element is complete, so it covers a missing field as well as one that
            // was null or no integer.
            if (cols[size_t(i)].zeroWhenAbsent && !_batch.lastRowHasInteger(i))
                _batch.setInteger(i, 0);
        }
        ++end.rows;
        if (_batch.rows() >= _batchRows)
            return _flush();
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (!_deeper())
            return false;
        if (_level == 1) {
            _sawArray = true;
            return true;
        }
        if (_level == 2)
            return _element();
        return _open(json::array());
    }
    bool end_array() override
    {
        if (_level > 2)
            return _close();
        --_level;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        // The first error stands.
        if (end.error.isEmpty()) {
            end.error = QStringLiteral("%1 (%2)").arg(kNotJson, QString::fromUtf8(e.what()));
            end.notJson = true;
        }
        return false;
    }

    void finish(bool parsedAll, bool sawNul)
    {
        // Comes first because a NUL spoils even an answer that parsed: "[]" followed by a NUL
        // fails, as the parser reads on past the array to find the end.
        if (sawNul) {
            end.error = kNotJson + QStringLiteral(" (it holds a NUL byte, which JSON does not allow)");
            end.notJson = true;
        } else if (end.stopped) {
            end.error = QStringLiteral("the update stopped before the answer was read");
        } else {
            if (!parsedAll && end.error.isEmpty()) {
                end.error = kNotJson;
                end.notJson = true;
            }
            if (parsedAll && !_sawArray)
                end.error = QStringLiteral("the answer is not a JSON array");
        }
        // The last batch waits until the whole body has parsed, so an error near the end leaves it
        // unsent.
        if (end.ok() && _batch.rows() > 0)
            _flush();
        if (!end.ok())
            end.rows = 0;
    }

private:
    // Needs _column to be 0 or more; callers ask only for Place::Field or after checking it.
    bool _isInteger() const { return columns()[size_t(_column)].intField != nullptr; }
    void _text(QByteArrayView bytes) { _batch.setText(_column, bytes.data(), bytes.size()); }

    enum class Place { Stop, Taken, Field };
    // Where a scalar goes: nowhere (it stands where no scalar may: the parse stops), into the
    // document of a nested field or an unknown key (taken), or into the current column.
    template <typename Make>
    Place _place(Make make)
    {
        if (_level == 0)
            return _notArray() ? Place::Taken : Place::Stop;
        if (_level == 1)
            return _element() ? Place::Taken : Place::Stop;
        // Comes before the column check, so scalars inside an array or object join that document
        // even under an unknown key.
        if (!_stack.empty()) {
            _add(make());
            return Place::Taken;
        }
        return _column >= 0 ? Place::Field : Place::Taken;
    }

    bool _deeper()
    {
        // A depth equal to the limit still passes; the array and its element count as levels 1 and
        // 2.
        if (++_level > jsonnesting::maxDepth) {
            end.error = kNotJson + QStringLiteral(" (it nests deeper than %1 levels)").arg(jsonnesting::maxDepth);
            end.notJson = true;
            return false;
        }
        return true;
    }
    bool _open(json container)
    {
        // The outermost container becomes _nested itself; an inner one is placed in its parent
        // first, and the stack points to it there.
        if (_stack.empty()) {
            _nested = std::move(container);
            _stack.push_back(&_nested);
        } else {
            _stack.push_back(_add(std::move(container)));
        }
        return true;
    }
    json* _add(json v)
    {
        json& top = *_stack.back();
        if (top.is_array()) {
            // This may move the array's earlier children, but those are closed by now, so no
            // pointer in _stack refers to them.
            top.push_back(std::move(v));
            return &top.back();
        }
        // A key repeated in a nested object overwrites the earlier value.
        json& slot = top[_nestedKey];
        slot = std::move(v);
        return &slot;
    }
    bool _close()
    {
        --_level;
        _stack.pop_back();
        // Only closing the outermost container writes the cell. nlohmann's json sorts object keys,
        // so {"b":1,"a":2} is kept as {"a":2,"b":1}.
        if (_stack.empty() && _column >= 0) {
            if (_isInteger())
                _batch.setNull(_column);
            else
                _text(QByteArray::fromStdString(_nested.dump()));
        }
        return true;
    }

    bool _element()
    {
        end.error = notAnObject(end.rows);
        return false;
    }
    bool _notArray()
    {
        end.error = QStringLiteral("the answer is not a JSON array");
        return false;
    }
    bool _flush()
    {
        RowBatch full = std::move(_batch);
        // The moved-from batch is replaced before the delivery, so the next row starts in an empty
        // one.
        _fresh();
        if (_deliver(std::move(full)))
            return true;
        end.stopped = true;
        return false;
    }
    void _fresh()
    {
        _batch = RowBatch{};
        // Room reserved ahead, not a limit: 2048 rows reserve 524288 bytes of text.
        _batch.reserve(_batchRows, qsizetype(_batchRows) * 256);
    }

    const CatalogueParser::Deliver& _deliver;
    const int _batchRows;
    RowBatch _batch;
    int _level = 0; // 1 in the array, 2 in an element, more inside a field's own array or object
    bool _sawArray = false;
    int _column = -1;
    json _nested;
    // The open containers of the nested value, innermost last; empty outside one.
    std::vector<json*> _stack;
    std::string _nestedKey;
};

} // namespace

ParseEnd CatalogueParser::parse(const NextPiece& next, const Deliver& deliver, bool dropOneBom, int batchRows)
{
    PieceReader reader(next, dropOneBom);
    CatalogueReader sax(deliver, batchRows);
    // The default PieceIterator is the end. A false here can mean bad JSON, a wrong structure or a
    // receiver that stopped, which finish() tells apart.
    const bool parsedAll = json::sax_parse(PieceIterator(&reader), PieceIterator(), &sax);
    sax.finish(parsedAll, reader.sawNul());
    return sax.end;
}

} // namespace cataloguesync

} // namespace vantel
