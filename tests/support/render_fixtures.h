#pragma once

// Fiscal documents built with the proto classes for rendering tests.

#include <string>

#include "model/proto/message.h"
#include "model/proto/report.h"
#include "model/proto/service.h"
#include "model/proto/ticket.h"
#include "render/graphics_utils.h"

namespace fiscora::testing_fixtures {

inline proto::common::TMoney Money(uint64_t bills, uint32_t coins = 0) {
  proto::common::TMoney m;
  m.bills = bills;
  m.coins = coins;
  return m;
}

inline proto::ticket::TItem Commodity(const std::string& name, uint32_t quantity,
                                      proto::common::TMoney price, proto::common::TMoney sum) {
  proto::ticket::TItem item;
  item.type = proto::ticket::TItemTypeEnum::ITEM_TYPE_COMMODITY;
  item.commodity.name = name;
  item.commodity.quantity = quantity;
  item.commodity.price = price;
  item.commodity.sum = sum;
  return item;
}

inline proto::service::TRegInfo RegInfo() {
  proto::service::TRegInfo r;
  r.org.title = "ТОО \"Ромашка\"";
  r.org.inn = "123456789012";
  r.pos.address = "г. Алматы, ул. Абая, 1";
  r.kkm.serial_number = "SN-0001";
  r.kkm.fns_kkm_id = "010101234567";
  return r;
}

// A sale of one commodity paid in cash, online, with a check address.
inline proto::message::TRequest SaleRequest() {
  proto::message::TRequest req;
  req.command = proto::message::TCommandTypeEnum::COMMAND_TICKET;
  proto::ticket::TTicketRequest& t = req.ticket;
  t.operation = proto::common::TOperationTypeEnum::OPERATION_SELL;
  t.date_time.date.year = 2024;
  t.date_time.date.month = 8;
  t.date_time.date.day = 1;
  t.date_time.time.hour = 14;
  t.date_time.time.minute = 3;
  t.date_time.time.second = 9;
  t.operator_.name = "Иванова";
  t.fr_shift_number = 12;
  t.shift_document_number = 7;
  t.printed_document_number_old = "2718281828";
  t.printed_ticket =
      "http://check.example.kz/?i=2718281828&f=010101234567&s=225.00&t=20240801T140309";
  t.itemsList.push_back(Commodity("Хлеб", 1500, Money(150), Money(225)));
  t.amounts.total = Money(225);
  t.amounts.taken = Money(300);
  t.amounts.change = Money(75);
  return req;
}

// Texts of the traced rows, one string per row with the cells joined by " | ".
inline std::vector<std::string> RowTexts(const TRenderTrace& trace) {
  std::vector<std::string> rows;
  for (const TTracedBlock& b : trace) {
    if (b.Kind == TTracedBlock::TKind::Separator) {
      rows.push_back("----");
    } else if (b.Kind == TTracedBlock::TKind::QrCode) {
      rows.push_back("[QR]");
    } else {
      std::string s;
      for (std::size_t i = 0; i < b.Texts.size(); ++i) s += (i ? " | " : "") + b.Texts[i];
      rows.push_back(s);
    }
  }
  return rows;
}

// The cursor step after each block: how far below the end of block i block i + 1
// starts (separators take no room). One entry fewer than blocks.
inline std::vector<int> Gaps(const TRenderTrace& trace) {
  std::vector<int> gaps;
  for (std::size_t i = 1; i < trace.size(); ++i) {
    const TTracedBlock& prev = trace[i - 1];
    const int end = prev.Top + (prev.Kind == TTracedBlock::TKind::Separator ? 0 : prev.Height);
    gaps.push_back(trace[i].Top - end);
  }
  return gaps;
}

// Each row's cell styles, "" for separators and codes: per cell the horizontal
// then the vertical alignment (C centre, L leading, T trailing), the font size,
// and "n" when word wrap is off; cells joined by " ".
inline std::vector<std::string> Styles(const TRenderTrace& trace) {
  const auto letter = [](TTextAlign a) {
    return a == TTextAlign::Center ? "C" : a == TTextAlign::Leading ? "L" : "T";
  };
  std::vector<std::string> styles;
  for (const TTracedBlock& b : trace) {
    std::string s;
    for (std::size_t i = 0; i < b.HorzAligns.size(); ++i) {
      if (i) s += " ";
      s += std::string(letter(b.HorzAligns[i])) + letter(b.VertAligns[i]) +
           std::to_string(b.FontSizes[i]) + (b.WordWraps[i] ? "" : "n");
    }
    styles.push_back(s);
  }
  return styles;
}

}  // namespace fiscora::testing_fixtures
