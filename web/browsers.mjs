// Starts Debian's chromium or firefox-esr, headless, with puppeteer-core
// (which never downloads a browser of its own).
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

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

export function launch(browser, executablePath) {
  if (!executablePath || !existsSync(executablePath)) {
    throw new Error(`no ${browser} at ${JSON.stringify(executablePath)}: install Debian's ${browser}`);
  }
  return puppeteer.launch({
    browser: browser === 'chromium' ? 'chrome' : 'firefox',
    executablePath,
    headless: true,
    args: browser === 'chromium' ? chromiumArgs : [],
    defaultViewport: { width: 720, height: 420 },
  });
}
