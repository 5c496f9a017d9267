#pragma once
// The download filter's cached choice lists. A stand-in until the download page is built: the
// App only holds it.

namespace quiravel {

struct FilterOptions {};

}  // namespace quiravel
