// Must not compile: a map member that is posted.
#include <map>

#include "lib/form/form.h"

struct WithSet {
  std::map<long, bool> Checked;
};

template <>
struct record::Fields<WithSet> {
  static constexpr auto table = record::FieldTable{record::Field{"Checked", &WithSet::Checked}};
};

errors::Result<> DecodeWithSet(const form::Values& values, WithSet& out) { return form::Decode(values, out); }
