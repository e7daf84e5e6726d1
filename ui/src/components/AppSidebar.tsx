import { Database, Gauge, ScrollText, Settings, Zap, type LucideIcon } from "lucide-react";
import { NavLink, useLocation } from "react-router-dom";
import {
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarGroup,
  SidebarGroupContent,
  SidebarGroupLabel,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
} from "@/components/ui/sidebar";

interface NavItem {
  title: string;
  url: string;
  icon: LucideIcon;
}

export const SIDEBAR_GROUPS: ReadonlyArray<{ label: string; items: NavItem[] }> = [
  {
    label: "Workshop",
    items: [
      { title: "Dashboard", url: "/", icon: Gauge },
      { title: "Workshop Ledger", url: "/ledger", icon: ScrollText },
      { title: "Memory", url: "/memory", icon: Database },
    ],
  },
  {
    label: "Configuration",
    items: [{ title: "Settings", url: "/settings", icon: Settings }],
  },
];

/** The main window's navigation; Ctrl+B (Cmd+B) collapses it to its icons. */
export function AppSidebar() {
  const { pathname } = useLocation();

  return (
    <Sidebar>
      <SidebarHeader className="border-b border-sidebar-border">
        <div className="flex h-10 items-center gap-2 px-1.5">
          <Zap className="h-5 w-5 shrink-0 text-accent" aria-hidden />
          <span className="truncate font-display text-lg font-bold group-data-[collapsible=icon]:hidden">
            Tavrick<span className="text-accent">BRAMM</span>
          </span>
        </div>
      </SidebarHeader>
      <SidebarContent>
        {SIDEBAR_GROUPS.map((group) => (
          <SidebarGroup key={group.label}>
            <SidebarGroupLabel>{group.label}</SidebarGroupLabel>
            <SidebarGroupContent>
              <SidebarMenu>
                {group.items.map((item) => (
                  <SidebarMenuItem key={item.url}>
                    <SidebarMenuButton asChild isActive={pathname === item.url}>
                      <NavLink to={item.url} end aria-label={item.title}>
                        <item.icon aria-hidden />
                        <span className="group-data-[collapsible=icon]:hidden">{item.title}</span>
                      </NavLink>
                    </SidebarMenuButton>
                  </SidebarMenuItem>
                ))}
              </SidebarMenu>
            </SidebarGroupContent>
          </SidebarGroup>
        ))}
      </SidebarContent>
      <SidebarFooter className="border-t border-sidebar-border">
        <p className="px-2 py-1 font-mono text-[10px] text-muted-foreground group-data-[collapsible=icon]:hidden">
          v0.1.0-alpha · TavrickSuite
        </p>
      </SidebarFooter>
    </Sidebar>
  );
}
