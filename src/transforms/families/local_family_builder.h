#pragma once

#include "core/models/transform_category.h"
#include "core/models/transform_definition.h"

#include <initializer_list>

// Builds the rows of one local family's table from literal texts, so that a
// family lists only what differs from row to row:
//     const LocalFamilyBuilder local(TransformCategory::caseConversion);
//     local("case.upper", "UPPERCASE", "Convert …", {"upper", "caps"}, toUpperCase)
class LocalFamilyBuilder final {
public:
    explicit LocalFamilyBuilder(TransformCategory category) : m_category(category) {}

    // `apply` is either kind of local function (one that can fail, or one that cannot).
    template <typename Apply>
    TransformDefinition operator()(const char* id, const char* name, const char* description,
                                   std::initializer_list<const char*> keywords, Apply apply) const {
        QStringList keywordList;
        for (const char* keyword : keywords)
            keywordList.append(QString::fromUtf8(keyword));
        return makeLocalTransform(QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                                  m_category, std::move(keywordList), std::move(apply));
    }

private:
    TransformCategory m_category;
};
