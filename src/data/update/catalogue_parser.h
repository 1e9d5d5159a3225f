#pragma once
// The full-catalogue answer, a JSON array of objects, read as its bytes arrive: each element
// becomes one row of a RowBatch, and every few thousand rows the batch is handed on, so the rows
// can be written while the rest of the body is still on its way. The pieces may be cut anywhere
// (inside a character, a text or an escape); the outcome is that of the whole body.
#include "data/update/catalogue_batch.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace vantel {

namespace cataloguesync {

inline constexpr int kBatchRows = 2048;

// The start of every answer that is no JSON array of objects (then English detail in brackets).
extern const QString kNotJson;

struct ParseEnd
{
    QString error; // empty when the body was a JSON array of objects
    qint64 rows = 0;
    bool stopped = false; // the receiver of the batches asked to stop
    bool notJson = false; // the body is no JSON at all (its bytes then decide what the user reads)
    bool notUtf8 = false; // nor UTF-8 text: `error` is then the sentence the user reads
    bool ok() const { return error.isEmpty(); }
};

class CatalogueParser
{
public:
    // The next piece of the UTF-8 body, in order; false at its end.
    using NextPiece = std::function<bool(QByteArray* piece)>;
    // Takes a full batch; false stops the parse.
    using Deliver = std::function<bool(RowBatch&& batch)>;

    // Parses the pieces, delivering batches of `batchRows` and then the last, shorter one; on an
    // error nothing more is delivered and the rows delivered before must be thrown away.
    // `dropOneBom`: take one leading byte-order mark off first, as decoding the body by its
    // charset does (the parser itself skips one more).
    static ParseEnd parse(const NextPiece& next, const Deliver& deliver, bool dropOneBom, int batchRows = kBatchRows);
};

} // namespace cataloguesync

} // namespace vantel
