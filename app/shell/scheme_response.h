// Finishing a WebKit URI-scheme request with a status, headers and a body.
//
// Every answer carries its Content-Type both through the response's setter
// and in its HTTP headers: WebAssembly.compileStreaming reads the header.
// Main thread only.
//
//   shell::finish_request(request, 200, "text/html", std::move(bytes), {{"Content-Security-Policy", p}});
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    std::vector<std::uint8_t> body, const HeaderList& headers = {});

}  // namespace shell
