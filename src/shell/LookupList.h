#pragma once
// A drop-down bound to a data set: it shows one column of the rows and its value is another
// column (the key); it may have no chosen row.

#include "QueryObject.h"

#include <QString>
#include <optional>

namespace tt {

struct LookupList {
    QueryObject* source = nullptr;
    QString keyField;
    QString listField;
    std::optional<int> key;

    // Index of the row holding the key among the source's rows, -1 when none.
    int chosenRow() const {
        if (!source || !key)
            return -1;
        for (int i = 0; i < source->recordCount(); ++i)
            if (source->value(i, keyField).toInt() == *key)
                return i;
        return -1;
    }
    // The shown text of the chosen row (empty when none).
    QString text() const {
        const int row = chosenRow();
        return row < 0 ? QString() : source->value(row, listField).toString().trimmed();
    }
    bool chosen() const { return chosenRow() >= 0; }
};

}  // namespace tt
