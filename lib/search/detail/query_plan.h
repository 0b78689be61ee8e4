#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/search/detail/index_data.h"
#include "lib/search/detail/query.h"
#include "lib/search/detail/stemmer.h"
#include "lib/search/search.h"

namespace search::detail {

// A term of one index as a query looks for it.
struct PlanTerm {
  uint32_t term = 0;
  uint32_t offset = 0;        // in a phrase: position after its first word
  uint32_t beside_count = 0;  // documents of the other index holding it
};

// One way to match part of a query: every term in the document (at their
// offsets, in one field, for a phrase).
struct Alternative {
  std::vector<PlanTerm> terms;
  bool phrase = false;
  uint32_t inexact = 0;  // as Hit::inexact
};

// A part of the query every result must match one way or another: a word
// or phrase of it, or two neighbouring words that are also one ("тайм аут").
struct Unit {
  std::vector<Alternative> alternatives;
};

struct Plan {
  // A required part matches no term of this index: nothing is found here.
  bool nothing = false;
  std::vector<Unit> units;
  std::vector<Alternative> excluded;
  std::vector<uint32_t> marks;  // every term of the units, once
  std::string corrected;        // as Page::corrected
};

// Which terms of `index` each part of `query` (read from `text`) may match.
// Whether a word is known, what it is corrected to and which terms it
// starts are decided over the terms of both `index` and `beside`, so that
// the two searches of a Scope agree.
Plan MakePlan(const Query& query, std::string_view text, const IndexData& index, const IndexData* beside,
              Matching matching, Stemmer& stemmer);

}  // namespace search::detail
