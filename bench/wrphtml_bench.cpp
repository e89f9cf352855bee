// The reader of the rendering server's HTML answer against the baseline of a plain gumbo parse of
// the same bytes (the tree built and freed, no walk over it): the answer the bundled rendering
// server writes for a real page, a typical WRP answer, a long one with many links, and formatting
// bombs of growing depth, on which a tree builder goes quadratic while a one-pass reader stays
// linear.
//
//   build/bench/wrphtml_bench --benchmark_min_time=0.3
#include <benchmark/benchmark.h>

#include <gumbo.h>

#include <string>

#include "protocol/wrphtml.h"
#include "render/pageanswerwriter.h"

namespace {

// What orvani-render answers for a real page with a download offer.
std::string RenderServerAnswer() {
  orvani::render::TPageAnswer answer;
  answer.Title = "Aminet - Recent uploads & \"news\" \xE2\x80\x94 page 1";
  answer.PageUrl = "https://aminet.net/search?query=orvani&sort=date&ord=DESC&start=0&type=all";
  answer.PicturePath = "/img/c1p17.png";
  answer.MapPath = "/map/c1p17.map";
  answer.Width = 1280;
  answer.Height = 4096;
  answer.DownloadUrl = "https://aminet.net/comm/www/orvani.lha";
  answer.DownloadMime = "application/x-lha";
  return orvani::render::WritePageAnswer(answer);
}

std::string TypicalAnswer() {
  return "<HTML><HEAD><TITLE>WRP Example Domain</TITLE></HEAD><BODY>"
         "<FORM ACTION=\"/\" METHOD=\"POST\"><INPUT TYPE=\"TEXT\" NAME=\"url\" "
         "VALUE=\"https://example.com/?a=1&amp;b=2\" SIZE=\"80\"><INPUT TYPE=\"SUBMIT\" "
         "VALUE=\"Go\"></FORM><A HREF=\"/map/42.map\"><IMG SRC=\"/img/42.gif\" ALT=\"wrp\" "
         "BORDER=\"0\" WIDTH=\"1024\" HEIGHT=\"768\" ISMAP></A><BR><A "
         "HREF=\"https://github.com/tenox7/wrp/\">Web Rendering Proxy 4.6.3</A> <A "
         "HREF=\"/about\">Orvani-Server 0.3</A></BODY></HTML>";
}

// An answer with a client-side map of many areas, as a page full of links gives.
std::string LongAnswer(int areas) {
  std::string html = "<HTML><HEAD><TITLE>WRP Many Links</TITLE></HEAD><BODY><MAP NAME=\"m\">";
  for (int i = 0; i < areas; ++i) {
    html += "<AREA SHAPE=\"RECT\" COORDS=\"" + std::to_string(i) +
            ",0,10,10\" HREF=\"https://"
            "example.com/page/" +
            std::to_string(i) + "?q=a&amp;b\" TITLE=\"Link " + std::to_string(i) + "\">";
  }
  return html + "</MAP>" + TypicalAnswer().substr(58);
}

std::string Bomb(int depth) {
  std::string html = "<HTML><BODY><IMG SRC=\"/img/1.png\">";
  for (int i = 0; i < depth; ++i) {
    html += "<b id=" + std::to_string(i) + "><p>x";
  }
  return html;
}

void ReadAnswer(benchmark::State& state, const std::string& html) {
  for (auto _ : state) {
    orvani::TWrpAnswer answer = orvani::ReadWrpAnswer(html);
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void GumboParse(benchmark::State& state, const std::string& html) {
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void BM_Reader_RenderServer(benchmark::State& state) {
  ReadAnswer(state, RenderServerAnswer());
}
void BM_Gumbo_RenderServer(benchmark::State& state) {
  GumboParse(state, RenderServerAnswer());
}
void BM_Reader_Typical(benchmark::State& state) {
  ReadAnswer(state, TypicalAnswer());
}
void BM_Gumbo_Typical(benchmark::State& state) {
  GumboParse(state, TypicalAnswer());
}
void BM_Reader_LongAnswer(benchmark::State& state) {
  ReadAnswer(state, LongAnswer(2000));
}
void BM_Gumbo_LongAnswer(benchmark::State& state) {
  GumboParse(state, LongAnswer(2000));
}
void BM_Reader_Bomb(benchmark::State& state) {
  ReadAnswer(state, Bomb(static_cast<int>(state.range(0))));
}
void BM_Gumbo_Bomb(benchmark::State& state) {
  GumboParse(state, Bomb(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_Reader_RenderServer);
BENCHMARK(BM_Gumbo_RenderServer);
BENCHMARK(BM_Reader_Typical);
BENCHMARK(BM_Gumbo_Typical);
BENCHMARK(BM_Reader_LongAnswer);
BENCHMARK(BM_Gumbo_LongAnswer);
BENCHMARK(BM_Reader_Bomb)->Arg(250)->Arg(1000)->Arg(3990)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gumbo_Bomb)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(3990)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
