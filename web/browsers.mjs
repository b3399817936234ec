// Starts Debian's chromium or firefox-esr, headless, with puppeteer-core
// (which never downloads a browser of its own), or WebKitGTK's MiniBrowser
// through WebKitWebDriver with selenium-webdriver, on the display that
// xvfb-run gives.
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';
import { findFreePort } from 'selenium-webdriver/net/portprober.js';
import remote from 'selenium-webdriver/remote/index.js';

// Chromium run as root needs --no-sandbox; the rest keep it from reaching
// for the network in the background.
const chromiumArgs = [
  '--no-sandbox',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-gpu',
  '--disable-quic',
];

const needs = (what, path, install) => {
  if (!path || !existsSync(path)) throw new Error(`no ${what} at ${JSON.stringify(path)}: install Debian's ${install}`);
};

// `language`, where given, is the one the browser prefers (navigator.languages).
export function launch(browser, executablePath, { language, miniBrowser } = {}) {
  if (browser === 'webkit') return launchWebKit(executablePath, miniBrowser);
  needs(browser, executablePath, browser);
  const chromium = browser === 'chromium';
  return puppeteer.launch({
    browser: chromium ? 'chrome' : 'firefox',
    executablePath,
    headless: true,
    args: chromium ? [...chromiumArgs, ...(language ? [`--accept-lang=${language}`] : [])] : [],
    extraPrefsFirefox: language ? { 'intl.accept_languages': language } : {},
    defaultViewport: { width: 720, height: 420 },
  });
}

// WebDriver classic drives one window: a "page" here is that window, with
// the part of puppeteer's Page the dialogue checks use.
async function launchWebKit(driverPath, miniBrowser) {
  needs('WebKitWebDriver', driverPath, 'webkit2gtk-driver');
  needs('MiniBrowser', miniBrowser, 'libwebkit2gtk-4.1-0');
  if (!process.env.DISPLAY) throw new Error("no display: run under xvfb-run (Debian's xvfb and xauth)");
  const port = await findFreePort();
  const service = new remote.DriverService(driverPath, { loopback: true, port, args: [`--port=${port}`] });
  let driver;
  try {
    driver = await new Builder()
      .usingServer(await service.start())
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
      })
      .build();
    await driver.manage().window().setRect({ width: 720, height: 420 });
  } catch (error) {
    // No browser to close later: the driver would outlive the tests.
    if (driver) await driver.quit().catch(() => {});
    await service.kill();
    throw error;
  }
  const keys = (...sequence) => driver.actions().sendKeys(...sequence).perform();
  const page = {
    goto: (url) => driver.get(url),
    evaluate: (action, ...args) => driver.executeScript(action, ...args),
    click: async (selector) => (await driver.findElement(By.css(selector))).click(),
    keyboard: {
      type: (text) => keys(text),
      press: (key) => keys(key === 'Enter' ? Key.ENTER : key),
      ctrl: (key) => driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform(),
    },
    // After the next two frames: MiniBrowser paints late on a virtual display.
    screenshot: async ({ path }) => {
      await driver.executeAsyncScript('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))');
      writeFileSync(path, await driver.takeScreenshot(), 'base64');
    },
    close: async () => {},
  };
  return {
    newPage: async () => page,
    close: async () => {
      await driver.quit();
      await service.kill();
    },
  };
}

// A new tab with the file at `url` (a page the kit wrote: the class report, a
// feedback page), in which every alert, confirm and prompt is counted in
// window.fired; as the test `t` ends, it must have made no request, opened
// no dialog and reported no error. WebDriver classic (webkit) sees none of
// that: there the tab is opened alone.
export async function openInert(browser, url, t, { devtools }) {
  const tab = await browser.newPage();
  if (devtools) {
    const trouble = [];
    await tab.evaluateOnNewDocument(() => {
      window.fired = [];
      for (const dialog of ['alert', 'confirm', 'prompt']) window[dialog] = (...args) => window.fired.push(args);
    });
    tab.on('dialog', (dialog) => trouble.push(`dialog: ${dialog.message()}`) && dialog.dismiss());
    tab.on('request', (request) => request.url() !== url && trouble.push(`request for ${request.url()}`));
    tab.on('console', (message) => message.type() === 'error' && trouble.push(`console: ${message.text()}`));
    tab.on('pageerror', (error) => trouble.push(`page error: ${error.message}`));
    t.after(async () => {
      await tab.close();
      assert.deepEqual(trouble, []);
    });
  }
  await tab.goto(url);
  return tab;
}

