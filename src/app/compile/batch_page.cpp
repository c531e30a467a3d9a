#include "app/compile/batch_page.h"

#include <cstdint>

#include "app/compile/compile_runner.h"
#include "app/compile/progress_line.h"

// The window's listener of the compiling pass: the progress line, and the drawn rows.
struct RowsAsCompiled : WindowProgress {
  PagePass& pass;
  const BrowserView& view;
  BatchKind kind;
  BrowserResult& shown;
  size_t next = 0;  // the first gathered row not drawn yet

  RowsAsCompiled(const Batch& batch, PagePass& page, const BrowserView& seen, BrowserResult& result)
      : WindowProgress(batch.compiles), pass(page), view(seen), kind(batch.kind), shown(result) {}

  // Every row up to the listed map at listIndex; compiled: that map's compile ran.
  void drawThrough(uint32_t listIndex, bool compiled) {
    const std::vector<LevelRow>& rows = pass.gathered.rows;
    for (; next < rows.size() && rows[next].index <= listIndex; ++next) {
      drawPassRow(pass, view, kind, rows[next], compiled && rows[next].index == listIndex, shown);
    }
  }
  void compileEnded(const PlannedCompile& map, const CompileRecord&) override {
    drawThrough(map.listIndex, true);
  }
  void batchDone(const CompileSession&) override { drawThrough(UINT32_MAX, false); }
};

void compileOnPage(const CompilePlan& plan, Batch& batch, PagePass& pass, const BrowserView& view,
                   BrowserResult& shown) {
  RowsAsCompiled rows(batch, pass, view, shown);
  runCompilePlan(plan, batch.compiles, rows);
}
