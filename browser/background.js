// Tarvik's extension: hands the page, the link or the video the user points at to
// Tarvik through its native messaging host, and shows what Tarvik did with it.
// One source for Chromium's family and for Firefox.

"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const hostName = "io.github.quillon.tarvik";
const menuId = "tarvik-download";

function isWebAddress(address) {
  try {
    const url = new URL(address);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

// The cookies that the browser would send to each address, for these hosts alone.
async function cookiesFor(addresses) {
  const cookies = [];
  const seen = new Set();
  for (const url of addresses) {
    const host = new URL(url).host;
    if (seen.has(host)) continue;
    seen.add(host);
    let found = [];
    try {
      found = await api.cookies.getAll({ url });
    } catch (error) {
      console.warn("Tarvik: no cookies for", host, error);
    }
    for (const cookie of found)
      cookies.push({ url, name: cookie.name, value: cookie.value, secure: cookie.secure });
  }
  return cookies;
}

// What Tarvik's host needs to know of the video: only what the request itself needs.
async function itemFor(pageUrl, title, mediaUrl) {
  const item = { page: pageUrl, title: title ?? "", referer: pageUrl, userAgent: navigator.userAgent };
  const addresses = [pageUrl];
  if (mediaUrl && isWebAddress(mediaUrl)) {
    item.media = mediaUrl;
    addresses.push(mediaUrl);
  }
  item.cookies = await cookiesFor(addresses);
  return item;
}

// The answer on the toolbar button for a few seconds: a mark on the badge, the words in its tip.
async function show(tabId, ok, answer) {
  const mark = !ok ? "!" : answer === "Added" ? "\u2713" : answer === "Already in the list" ? "=" : "?";
  const colour = !ok ? "#b3261e" : answer === "Added" ? "#2e7d32" : "#5f6368";
  const target = tabId === undefined ? {} : { tabId };
  await api.action.setBadgeBackgroundColor({ ...target, color: colour });
  await api.action.setBadgeText({ ...target, text: mark });
  await api.action.setTitle({ ...target, title: `Tarvik: ${answer}` });
  setTimeout(() => {
    api.action.setBadgeText({ ...target, text: "" });
    api.action.setTitle({ ...target, title: "Download with Tarvik" });
  }, 6000);
}

// Sends one item and shows the answer; the answer, for whoever asked.
async function send(tab, pageUrl, mediaUrl) {
  const tabId = tab?.id;
  if (!pageUrl || !isWebAddress(pageUrl)) {
    const answer = "Only web pages (http, https) can be sent to Tarvik";
    await show(tabId, false, answer);
    return { ok: false, answer };
  }
  let reply;
  try {
    reply = await api.runtime.sendNativeMessage(hostName, await itemFor(pageUrl, tab?.title, mediaUrl));
  } catch (error) {
    reply = { ok: false, answer: `Tarvik's host cannot be reached (${error?.message ?? error}): run tarvik --register-browsers` };
  }
  const ok = reply?.ok === true;
  const answer = typeof reply?.answer === "string" ? reply.answer : "Tarvik's host gave no answer";
  await show(tabId, ok, answer);
  return { ok, answer };
}

// The toolbar button and its shortcut: the current tab's page.
async function sendTab(tab) {
  return send(tab, tab?.url);
}

// The context menu: the link or the media element where one was clicked, else the page.
async function onMenuClicked(info, tab) {
  if (info.menuItemId !== menuId) return undefined;
  return send(tab, info.pageUrl ?? tab?.url, info.linkUrl ?? info.srcUrl);
}

function createMenu() {
  api.contextMenus.removeAll(() => {
    api.contextMenus.create({
      id: menuId,
      title: "Download with Tarvik",
      contexts: ["page", "link", "video", "audio"],
    });
  });
}

api.runtime.onInstalled.addListener(createMenu);
api.runtime.onStartup.addListener(createMenu);
api.contextMenus.onClicked.addListener(onMenuClicked);
api.action.onClicked.addListener(sendTab);
