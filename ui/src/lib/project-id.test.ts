import { describe, expect, it } from "vitest";
import { projectFromWorkingDir, sessionCountText, slugifyProjectId } from "./project-id";

describe("slugifyProjectId", () => {
  it.each([
    ["Hello, World!", "hello-world"],
    ["My App", "my-app"],
    ["  --lead--and--trail--  ", "lead-and-trail"],
    ["Crème Brûlée", "cr-me-br-l-e"],
    ["Project 42", "project-42"],
    ["!!!", ""],
    ["日本語", ""],
    ["", ""],
    ["ÀB", "b"],
    ["a_b.c", "a-b-c"],
  ])("%j gives %j", (text, id) => {
    expect(slugifyProjectId(text)).toBe(id);
  });
});

describe("projectFromWorkingDir", () => {
  it.each([
    ["C:\\Users\\dev\\my-app", "My-app", "my-app"],
    ["/home/dev/src/tavrickbramm/", "Tavrickbramm", "tavrickbramm"],
    ["C:\\", "C:", "c"],
    ["///", "Project", "project"],
    ["", "Project", "project"],
    ["/srv/ABC", "ABC", "abc"],
    ["/srv/élan", "Élan", "lan"],
  ])("%j gives %s / %s", (dir, name, id) => {
    expect(projectFromWorkingDir(dir)).toEqual({ name, id });
  });
});

describe("sessionCountText", () => {
  it.each([
    [0, "0 sessions"],
    [1, "1 session"],
    [3, "3 sessions"],
  ])("%i reads %s", (count, text) => {
    expect(sessionCountText(count)).toBe(text);
  });
});
