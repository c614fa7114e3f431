// The generated messages' descriptors and reflection read from many threads
// at once, from the first read of each file on (the binary holds this test
// alone, so nothing has read them before).
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstddef>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "zelqa/v1/constraint.pb.h"
#include "zelqa/v1/constraint_hints.pb.h"
#include "zelqa/v1/decision_variables.pb.h"
#include "zelqa/v1/function.pb.h"
#include "zelqa/v1/instance.pb.h"
#include "zelqa/v1/named_function.pb.h"

namespace zelqa {

namespace {

constexpr int kThreads = 15;
constexpr int kRounds = 2000;

// One message of each file first, so that the threads race on each file's
// first assignment, then the others of the same files.
std::vector<std::unique_ptr<google::protobuf::Message>> messages() {
  std::vector<std::unique_ptr<google::protobuf::Message>> out;
  out.push_back(std::make_unique<v1::Instance>());
  out.push_back(std::make_unique<v1::LinearTerm>());
  out.push_back(std::make_unique<v1::Constraint>());
  out.push_back(std::make_unique<v1::DecisionVariable>());
  out.push_back(std::make_unique<v1::NamedFunction>());
  out.push_back(std::make_unique<v1::Sos1>());
  out.push_back(std::make_unique<v1::Function>());
  out.push_back(std::make_unique<v1::Linear>());
  out.push_back(std::make_unique<v1::Polynomial>());
  out.push_back(std::make_unique<v1::RemovedConstraint>());
  out.push_back(std::make_unique<v1::Bound>());
  out.push_back(std::make_unique<v1::OneHot>());
  out.push_back(std::make_unique<v1::ConstraintHints>());
  return out;
}

TEST(DescriptorThreads, EveryThreadReadsThePoolsDescriptors) {
  const auto all = messages();
  struct Read {
    const google::protobuf::Descriptor* descriptor = nullptr;
    const google::protobuf::Reflection* reflection = nullptr;
  };
  // Per thread and message, the first read, and the number of reads that
  // gave something else.
  std::vector<std::vector<Read>> first(kThreads, std::vector<Read>(all.size()));
  std::vector<int> changed(kThreads, 0);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
          const Read read{all[i]->GetDescriptor(), all[i]->GetReflection()};
          if (round == 0) first[t][i] = read;
          else if (read.descriptor != first[t][i].descriptor || read.reflection != first[t][i].reflection) ++changed[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const google::protobuf::Descriptor* d = all[i]->GetDescriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(d->full_name()));
    const google::protobuf::Reflection* r =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->GetReflection();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(first[t][i].descriptor, d) << d->full_name() << ", thread " << t;
      EXPECT_EQ(first[t][i].reflection, r) << d->full_name() << ", thread " << t;
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(changed[t], 0) << "thread " << t;
}

}  // namespace

}  // namespace zelqa
