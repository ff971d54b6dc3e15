// The class catalogue on a small family of its own, registered with the reference host: a root
// and a second root (a side line), a middle class that republishes one of the root's names, and
// a leaf of both lines; registered side line first, and the matrix written by hand, so that the
// lookup order has to come from the ancestry, not from the order of registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReferenceHost.h"
#include "abi/KRO_String.h"
#include "lua/ClassCatalog.h"
#include "script/ScriptClass.h"

namespace {

using plexa::lua::ClassCatalog;
using plexa::lua::ClassMeta;
using plexa::lua::MethodMeta;
using plexa::runtime::ReferenceHost;

class CatalogRoot : public plexa::ScriptClass<CatalogRoot, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CatalogRoot>);
  int32_t shared() { return 1; }
  float rootOnly(float x, int32_t n) { return x * float(n); }
};

class CatalogSide : public plexa::ScriptClass<CatalogSide, KRO_Object> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CatalogSide>);
  int32_t shared() { return 3; }
  void sideOnly() {}
};

class CatalogMid : public plexa::ScriptClass<CatalogMid, CatalogRoot> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CatalogMid>);
  int32_t shared() { return 2; }
  int32_t named(KRO_String* s) { return int32_t(s->length); }
};

class CatalogLeaf : public plexa::ScriptClass<CatalogLeaf, CatalogMid> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CatalogLeaf>);
};

// A template whose table has one callable method, one without a name and one without a wrapper.
void noop(KRO_Object*, _kromemptr) {}
class HalfPublished : public KRO_Object {
 public:
  const char* kroClassName() override { return "HalfPublished"; }
  uint32_t kroMethodGetNum() override { return 3; }
  const char* const* kroMethodGetNames() override { return kNames; }
  const uint32_t* kroMethodGetNumParameters() override { return kCounts; }
  const uint32_t* const* kroMethodGetParameterTypes() override { return kTypes; }
  const char* const* const* kroMethodGetParameterObjectTypes() override { return kObjectTypes; }
  const uint32_t* kroMethodGetReturnTypes() override { return kReturns; }
  void* const* kroMethodGetAdr() override { return kAddresses; }

  static inline const char* const kNames[] = {"callable", "", "unwrapped"};
  static inline const uint32_t kCounts[] = {0, 0, 0};
  static inline const uint32_t* const kTypes[] = {nullptr, nullptr, nullptr};
  static inline const char* const* const kObjectTypes[] = {nullptr, nullptr, nullptr};
  static inline const uint32_t kReturns[] = {KRO_TYPE_VOID, KRO_TYPE_VOID, KRO_TYPE_VOID};
  static inline void* const kAddresses[] = {reinterpret_cast<void*>(&noop), reinterpret_cast<void*>(&noop),
                                            nullptr};
};

}  // namespace

PLEXA_CLASS_INFO(CatalogRoot,
                 plexa::methodTable(plexa::method<&CatalogRoot::shared>("shared"),
                                    plexa::method<&CatalogRoot::rootOnly>("rootOnly")),
                 plexa::constantTable(plexa::Constant{"CATALOGROOT_SEVEN", 7},
                                      plexa::Constant{"CATALOGROOT_NEGATIVE", -40000}))
PLEXA_CLASS_INFO(CatalogSide,
                 plexa::methodTable(plexa::method<&CatalogSide::shared>("shared"),
                                    plexa::method<&CatalogSide::sideOnly>("sideOnly")),
                 plexa::constantTable())
PLEXA_CLASS_INFO(CatalogMid,
                 plexa::methodTable(plexa::method<&CatalogMid::shared>("shared"),
                                    plexa::method<&CatalogMid::named>("named")),
                 plexa::constantTable(plexa::Constant{"CATALOGMID_TWO", 2}))
PLEXA_CLASS_INFO(CatalogLeaf, plexa::methodTable(), plexa::constantTable())

namespace {

class ClassCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    side = host.registerTestClass(&sideTemplate, 2, {});
    root = host.registerTestClass(&rootTemplate, 2, {});
    mid = host.registerTestClass(&midTemplate, 2, {});
    leaf = host.registerTestClass(&leafTemplate, 1, {});
    half = host.registerTestClass(&halfTemplate, 1, {});
    host.isa[leaf][side] = 1;
    host.isa[leaf][root] = 1;
    host.isa[leaf][mid] = 1;
    host.isa[mid][root] = 1;
  }

  std::vector<std::string> names(const std::vector<uint32_t>& ids) const {
    const ClassCatalog catalog(host);
    std::vector<std::string> out;
    for (uint32_t id : ids) out.push_back(catalog.find(id)->name);
    return out;
  }

  ReferenceHost host;
  CatalogSide sideTemplate;
  CatalogRoot rootTemplate;
  CatalogMid midTemplate;
  CatalogLeaf leafTemplate;
  HalfPublished halfTemplate;
  uint32_t side = 0, root = 0, mid = 0, leaf = 0, half = 0;
};

TEST_F(ClassCatalogTest, ReadsTheRegisteredClassesInOrderWithTheirOwnMethods) {
  const ClassCatalog catalog(host);
  ASSERT_EQ(catalog.classes().size(), 5u);
  const char* const order[] = {"CatalogSide", "CatalogRoot", "CatalogMid", "CatalogLeaf", "HalfPublished"};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(catalog.classes()[k].name, order[k]);
  EXPECT_EQ(catalog.find("CatalogMid"), catalog.find(mid));
  EXPECT_EQ(catalog.find("CatalogMid")->templ, &midTemplate);
  EXPECT_EQ(catalog.find("NoSuchClass"), nullptr);
  EXPECT_EQ(catalog.find(uint32_t(250)), nullptr);

  // Each class's own table only, in table order, the generic operator entry first.
  auto methodNames = [&](uint32_t id) {
    std::vector<std::string> out;
    for (const MethodMeta& m : catalog.find(id)->methods) out.push_back(m.name);
    return out;
  };
  EXPECT_EQ(methodNames(root), (std::vector<std::string>{"operator", "shared", "rootOnly"}));
  EXPECT_EQ(methodNames(mid), (std::vector<std::string>{"operator", "shared", "named"}));
  EXPECT_EQ(methodNames(leaf), (std::vector<std::string>{"operator"}));
  // A method without a name or without a wrapper cannot be called: it is left out.
  EXPECT_EQ(methodNames(half), (std::vector<std::string>{"callable"}));
}

TEST_F(ClassCatalogTest, TypeCodesAndObjectClassesOfParametersAndResults) {
  const ClassCatalog catalog(host);
  const MethodMeta* rootOnly = catalog.findMethod(root, "rootOnly");
  ASSERT_NE(rootOnly, nullptr);
  EXPECT_EQ(rootOnly->parameterTypes, (std::vector<uint32_t>{KRO_TYPE_FLOAT, KRO_TYPE_INT}));
  EXPECT_EQ(rootOnly->parameterClasses, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(rootOnly->returnType, uint32_t(KRO_TYPE_FLOAT));
  const MethodMeta* named = catalog.findMethod(mid, "named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->parameterTypes, (std::vector<uint32_t>{KRO_TYPE_OBJECT}));
  EXPECT_EQ(named->parameterClasses, (std::vector<std::string>{"String"}));
  EXPECT_EQ(named->returnType, uint32_t(KRO_TYPE_INT));
  EXPECT_EQ(catalog.findMethod(side, "sideOnly")->returnType, uint32_t(KRO_TYPE_VOID));

  EXPECT_STREQ(plexa::lua::typeName(KRO_TYPE_VOID), "void");
  EXPECT_STREQ(plexa::lua::typeName(KRO_TYPE_INT), "int");
  EXPECT_STREQ(plexa::lua::typeName(KRO_TYPE_FLOAT), "float");
  EXPECT_STREQ(plexa::lua::typeName(KRO_TYPE_OBJECT), "object");
  EXPECT_STREQ(plexa::lua::typeName(KRO_TYPE_VALUE), "value");
  EXPECT_STREQ(plexa::lua::typeName(77), "?");
}

TEST_F(ClassCatalogTest, LookupGoesMostDerivedFirstThenByRegistration) {
  // The middle class has an ancestor of its own, so it comes before both roots; the two roots,
  // equally deep, keep the order they were registered in.
  EXPECT_EQ(names(ClassCatalog(host).find(leaf)->lookupOrder),
            (std::vector<std::string>{"CatalogLeaf", "CatalogMid", "CatalogSide", "CatalogRoot"}));
  EXPECT_EQ(names(ClassCatalog(host).find(mid)->lookupOrder),
            (std::vector<std::string>{"CatalogMid", "CatalogRoot"}));
  EXPECT_EQ(names(ClassCatalog(host).find(root)->lookupOrder), (std::vector<std::string>{"CatalogRoot"}));

  const ClassCatalog catalog(host);
  EXPECT_EQ(catalog.find(leaf)->numAncestors, 3u);
  EXPECT_EQ(catalog.baseOf(*catalog.find(leaf)), catalog.find(mid));
  EXPECT_EQ(catalog.baseOf(*catalog.find(mid)), catalog.find(root));
  EXPECT_EQ(catalog.baseOf(*catalog.find(root)), nullptr);
}

TEST_F(ClassCatalogTest, AMethodNameReachesTheFirstClassOnTheWayThatPublishesIt) {
  const ClassCatalog catalog(host);
  CatalogLeaf object;
  CatalogSide sideObject;  // the side line is an ancestor by the matrix only, not in C++
  auto call = [](const MethodMeta* m, KRO_Object* self) {
    return reinterpret_cast<KRO_WrapperInt>(m->address)(self, _kromemptr{nullptr});
  };
  // The middle class's "shared" hides the side line's and the root's.
  const MethodMeta* shared = catalog.findMethod(leaf, "shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->ownerId, mid);
  EXPECT_EQ(call(shared, &object), 2);
  // From the next class on (what a call of the base's version asks for): the side line's.
  const MethodMeta* next = catalog.findMethodFrom(*catalog.find(leaf), 2, "shared");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->ownerId, side);
  EXPECT_EQ(call(next, &sideObject), 3);
  EXPECT_EQ(catalog.findMethodFrom(*catalog.find(mid), 1, "shared")->ownerId, root);
  EXPECT_EQ(catalog.findMethod(leaf, "rootOnly")->ownerId, root);
  EXPECT_EQ(catalog.findMethod(leaf, "noSuchMethod"), nullptr);
  EXPECT_EQ(catalog.findMethod(root, "named"), nullptr);  // the base does not see the derived's
  EXPECT_EQ(catalog.findMethod(250, "shared"), nullptr);

  // Every name once, from the class that answers it.
  std::vector<std::string> visible;
  std::vector<uint32_t> owners;
  for (const MethodMeta* m : catalog.visibleMethods(leaf)) {
    visible.push_back(m->name);
    owners.push_back(m->ownerId);
  }
  EXPECT_EQ(visible, (std::vector<std::string>{"operator", "shared", "named", "sideOnly", "rootOnly"}));
  EXPECT_EQ(owners, (std::vector<uint32_t>{leaf, mid, mid, side, root}));
  EXPECT_TRUE(catalog.visibleMethods(250).empty());
}

TEST_F(ClassCatalogTest, ConstantsInClassOrderThenTableOrder) {
  const ClassCatalog catalog(host);
  ASSERT_EQ(catalog.constants().size(), 3u);
  const struct {
    const char* name;
    uint32_t owner;
    int32_t value;
  } expected[] = {{"CATALOGROOT_SEVEN", root, 7}, {"CATALOGROOT_NEGATIVE", root, -40000}, {"CATALOGMID_TWO", mid, 2}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(catalog.constants()[k].name, expected[k].name);
    EXPECT_EQ(catalog.constants()[k].ownerId, expected[k].owner) << expected[k].name;
    EXPECT_EQ(catalog.constants()[k].type, uint32_t(KRO_TYPE_INT)) << expected[k].name;
    EXPECT_EQ(catalog.constants()[k].value.i, expected[k].value) << expected[k].name;
  }
}

}  // namespace
