/*
 * Grows one temporary folder step by step, from missing to holding a render node, and expects
 * lacks_render_node to change its answer at the last step alone.
 */
#include "app/platform/renderer_choice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

TEST(RendererChoice, OnlyARenderNodeKeepsTheGpuRenderer) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto root = std::filesystem::temp_directory_path() / ("tessaline-dri-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  EXPECT_TRUE(lacks_render_node(root / "missing"));
  EXPECT_TRUE(lacks_render_node(root));  // an empty folder
  std::ofstream(root / "card0") << "";
  EXPECT_TRUE(lacks_render_node(root));  // a display device alone
  std::ofstream(root / "renderD128") << "";
  EXPECT_FALSE(lacks_render_node(root));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform
