// Loading the built plugin library as any host would, and the loader's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PluginLoader.h"
#include "RuntimeTestSupport.h"

using plexa::runtime::PluginLoader;
using plexa::runtime::ReferenceHost;

TEST(PluginLoader, LoadsThePluginAndEndsTheExchangeOnUnload) {
  ReferenceHost host;
  std::string console;
  host.setPrintSink([&console](const char* text) { console += text; });
  const size_t live = host.objects().liveCount();
  {
    PluginLoader loader;
    const PluginLoader::Status status = loader.load(PLEXA_PLUGIN_PATH, &host);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_TRUE(status.message.empty());
    EXPECT_TRUE(loader.isLoaded());

    const auto& exceptions = host.exceptionTypes();
    ASSERT_EQ(exceptions.size(), 18u);
    EXPECT_EQ(exceptions.front(), "CriticalError");
    EXPECT_EQ(exceptions.back(), "NotNullConstraintViolation");
    EXPECT_EQ(host.initEndCount(), 1u);
    EXPECT_EQ(host.exitEndCount(), 0u);

    // Whatever the plugin registers: the first 35 classes in byte-wise ascending order of names
    // (classes the plugin added later follow them), each with its own identifier written into
    // its template and its diagonal set.
    const auto classes = host.registeredClasses();
    for (size_t k = 0; k < classes.size(); ++k) {
      const auto* c = classes[k];
      EXPECT_GE(c->id, ReferenceHost::kFirstRegisteredId);
      EXPECT_EQ(c->templ->classId, c->id);
      EXPECT_NE(host.isa[c->id][c->id], 0);
      EXPECT_TRUE(c->flag == 1 || c->flag == 2) << c->name;
      if (k > 0 && k < 35) {
        EXPECT_LT(classes[k - 1]->name, c->name);
      }
    }

    // The plugin has its own copy of the object base, the host its own.
    EXPECT_EQ(kro_host, &host);
    void* pluginCounter = loader.symbol("object_counter");
    EXPECT_NE(pluginCounter, nullptr);
    EXPECT_NE(pluginCounter, static_cast<void*>(&object_counter));
    EXPECT_NE(loader.symbol("KRO_Init"), nullptr);
    EXPECT_EQ(loader.symbol("plexa_no_such_symbol"), nullptr);

    loader.unload();
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(host.exitEndCount(), 1u);
    EXPECT_EQ(host.lastExitEndValue(), ReferenceHost::kInitEndValue);
    EXPECT_TRUE(host.registeredClasses().empty());
    EXPECT_EQ(host.objects().liveCount(), live);
    loader.unload();  // nothing more happens
    EXPECT_EQ(host.exitEndCount(), 1u);
  }
  EXPECT_EQ(host.initEndCount(), 1u);
  EXPECT_EQ(console.find("[---]"), std::string::npos) << console;
}

TEST(PluginLoader, TheDestructorUnloads) {
  ReferenceHost host;
  {
    PluginLoader loader;
    ASSERT_TRUE(loader.load(PLEXA_PLUGIN_PATH, &host).ok);
    // A second plugin while one is loaded is refused, and the first stays.
    const PluginLoader::Status again = loader.load(PLEXA_PLUGIN_PATH, &host);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.message.find("another plugin is loaded"), std::string::npos) << again.message;
    EXPECT_EQ(host.initEndCount(), 1u);
  }
  EXPECT_EQ(host.exitEndCount(), 1u);
}

TEST(PluginLoader, AMissingLibraryIsReportedWithTheLoadersReason) {
  ReferenceHost host;
  PluginLoader loader;
  const std::string path = "/nonexistent/libplexa.so";
  const PluginLoader::Status status = loader.load(path, &host);
  EXPECT_FALSE(status.ok);
  const std::string prefix = "cannot load plugin " + path + ": ";
  EXPECT_EQ(status.message.compare(0, prefix.size(), prefix), 0) << status.message;
  EXPECT_NE(status.message.find("No such file"), std::string::npos) << status.message;
  EXPECT_FALSE(loader.isLoaded());
  EXPECT_EQ(host.initEndCount(), 0u);
}

struct MissingEntryCase {
  const char* path;
  const char* missing;
};

TEST(PluginLoader, AMissingEntryPointIsNamedAndNothingIsCalled) {
  const MissingEntryCase cases[] = {
      {STUB_EXIT_ONLY_PATH, "KRO_Init"},
      {STUB_INIT_ONLY_PATH, "KRO_Exit"},
  };
  for (const MissingEntryCase& c : cases) {
    ReferenceHost host;
    PluginLoader loader;
    const PluginLoader::Status status = loader.load(c.path, &host);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.message, std::string("cannot load plugin ") + c.path + ": missing entry point " + c.missing);
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(host.initEndCount(), 0u);  // and the stub's KRO_Init, which aborts, did not run
    EXPECT_EQ(host.exitEndCount(), 0u);
  }
}
