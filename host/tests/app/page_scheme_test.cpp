// Serving the page's own files: which addresses map to which packed file, and
// the content types the web engine needs (ES modules load only as
// JavaScript).

#include "app/page_scheme.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

TEST(PageSchemeTest, AddressesMapOnlyToThePagesOwnFiles) {
  struct Row {
    const char* url;
    const char* resource;
  };
  const Row rows[] = {
      {"ravelle://app/index.html", ":/web/index.html"},
      {"ravelle://app/", ":/web/index.html"},
      {"ravelle://app/js/desktop-bridge.js", ":/web/js/desktop-bridge.js"},
      {"ravelle://app/js/app.js?v=2#x", ":/web/js/app.js"},
      {"ravelle://app/../host/secret", ""},
      {"ravelle://app/js/%2e%2e/%2e%2e/etc/passwd", ""},
      {"ravelle://app/js//app.js", ""},
      {"ravelle://other/index.html", ""},
      {"qrc:/web/index.html", ""},
      {"https://app/index.html", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(resourcePathFor(QUrl(row.url)), QString(row.resource)) << row.url;
  }
  // pageFileUrl builds the address from a page-relative path, and isPageUrl accepts it back.
  EXPECT_EQ(pageFileUrl("index.html").toString(), "ravelle://app/index.html");
  EXPECT_TRUE(isPageUrl(pageFileUrl("index.html")));
}

// Per these rows the extension match ignores case (a.JSON) and treats .mjs like .js. An unknown
// extension or none falls back to application/octet-stream.
TEST(PageSchemeTest, ContentTypesFollowTheExtension) {
  struct Row {
    const char* path;
    const char* type;
  };
  const Row rows[] = {
      {":/web/index.html", "text/html"},     {":/web/js/app.js", "text/javascript"},
      {":/web/js/x.mjs", "text/javascript"}, {":/web/css/app.css", "text/css"},
      {":/web/a.JSON", "application/json"},  {":/web/icon.svg", "image/svg+xml"},
      {":/web/f.woff2", "font/woff2"},       {":/web/unknown.bin", "application/octet-stream"},
      {":/web/noextension", "application/octet-stream"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(contentTypeFor(row.path), QByteArray(row.type)) << row.path;
  }
}

}  // namespace
}  // namespace rv
